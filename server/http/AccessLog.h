#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace ulklibrary {

// Lines for a log file, written by a thread of their own in batches, so that
// a busy server spends a string append per request instead of a system call.
// Lines reach the file within a fraction of a second, and all of them when
// the log is destroyed.
class AccessLog {
public:
    explicit AccessLog(std::FILE* file);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Adds one line; the line end is added here.
    void Write(std::string_view line);

private:
    void Run();

    std::FILE* const file_;
    std::mutex mutex_; // guards pending_ and stop_
    std::condition_variable wake_;
    std::string pending_;
    bool stop_ = false;
    std::thread writer_;
};

} // namespace ulklibrary
