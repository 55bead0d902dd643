/*
 * Holds a reader to a minimum of bytes taken per window, from Begin until a Check ends the watch.
 */
#include "SendProgress.h"

namespace ulklibrary {

void SendProgress::Begin(std::uint64_t taken, Clock::time_point now) {
    watching_ = true;
    takenAtStart_ = taken;
    windowEnd_ = now + window_;
}

SendProgress::Verdict SendProgress::Check(std::uint64_t taken, std::uint64_t left,
                                          Clock::time_point now) {
    if (!watching_)
        return Verdict::AllTaken;
    // Tested before the clock, so a small remainder taken late still passes.
    if (left == 0) {
        watching_ = false;
        return Verdict::AllTaken;
    }
    if (now < windowEnd_)
        return Verdict::KeepWatching;
    if (taken < takenAtStart_ + minBytes_) {
        watching_ = false;
        return Verdict::TooSlow;
    }
    // A surplus earns no credit: the next window counts from here.
    takenAtStart_ = taken;
    windowEnd_ = now + window_;
    return Verdict::KeepWatching;
}

} // namespace ulklibrary
