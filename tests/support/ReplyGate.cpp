/*
 * Blocks waiting threads until a flag, set under the mutex, releases them.
 */
#include "ReplyGate.h"

void ReplyGate::Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
}

void ReplyGate::Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
}
