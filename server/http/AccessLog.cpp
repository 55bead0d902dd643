/*
 * Callers append lines to a shared string under the mutex, and one writer thread swaps that string
 * out and writes it to the file with the mutex released, so disk delays do not hold up Write.
 */
#include "AccessLog.h"

#include <chrono>

namespace ulklibrary {

namespace {

constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kMaxPendingBytes = 16 * 1024 * 1024; // beyond this, lines are dropped
constexpr auto kFlushEvery = std::chrono::milliseconds(200);

} // namespace

// The thread starts here and uses the other members at once, so writer_ must stay the last one
// declared.
AccessLog::AccessLog(std::FILE* file) : file_(file), writer_([this] { Run(); }) {}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

void AccessLog::Write(std::string_view line) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Tested before appending, so the last line taken may pass the bound.
        if (pending_.size() > kMaxPendingBytes)
            return; // the file cannot keep up; keep the server going
        pending_.append(line);
        pending_.push_back('\n');
        wake = pending_.size() >= kBatchBytes;
    }
    if (wake)
        wake_.notify_one();
}

void AccessLog::Run() {
    std::string batch;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kFlushEvery,
                           [this] { return stop_ || pending_.size() >= kBatchBytes; });
            batch.swap(pending_);
            // Read under the same lock as the swap, so lines added before the stop are in this
            // final batch.
            stopping = stop_;
        }
        if (!batch.empty()) {
            std::fwrite(batch.data(), 1, batch.size(), file_);
            std::fflush(file_);
            batch.clear();
        }
        if (stopping)
            return;
    }
}

} // namespace ulklibrary
