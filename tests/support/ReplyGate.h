#pragma once

#include <condition_variable>
#include <mutex>

// Holds a scripted reply until the test opens it, so tests order events
// without sleeping. Once open it stays open.
class ReplyGate {
public:
    void Open();
    void Wait();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false; // guarded by mutex_
};
