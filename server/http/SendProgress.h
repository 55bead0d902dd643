#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ulklibrary {

// Whether a reader takes its replies fast enough: in each window, at least
// minBytes more of what was sent to it must reach it, or all of it. A reader
// that stops reading would otherwise hold its connection, the reply and the
// kernel's send buffer for as long as it likes. Times and byte counts are
// passed in, so the rule is checked without a socket or a wait.
class SendProgress {
public:
    using Clock = std::chrono::steady_clock;

    SendProgress(std::size_t minBytes, Clock::duration window)
        : minBytes_(minBytes), window_(window) {}

    // A reply begins: a window of its own, counted from what the reader has
    // taken so far (bytes acknowledged, over the connection's life).
    void Begin(std::uint64_t taken, Clock::time_point now);

    bool Watching() const { return watching_; }
    Clock::time_point WindowEnd() const { return windowEnd_; }

    enum class Verdict {
        AllTaken,     // nothing sent is left for the reader: watching ends
        KeepWatching, // look again at WindowEnd()
        TooSlow,      // the window ended with too little taken: watching ends
    };
    // left: what is sent or still to send that the reader has not taken.
    Verdict Check(std::uint64_t taken, std::uint64_t left, Clock::time_point now);

private:
    const std::size_t minBytes_;
    const Clock::duration window_;
    bool watching_ = false;
    std::uint64_t takenAtStart_ = 0;
    Clock::time_point windowEnd_;
};

} // namespace ulklibrary
