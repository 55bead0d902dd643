#pragma once

#include "Database.h"
#include "StoreLocation.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ulklibrary {

// Group commit: writes that arrive while a commit is being synced wait for
// it and are then committed together, in one transaction and one sync. A
// commit costs a sync of the log whatever it holds, so under load the
// writes share it instead of queueing for one each.
//
// One thread of its own commits everything queued at that moment, on one
// connection kept for writing, and then tells each write's caller. Each
// write runs under a savepoint of its own, so one that fails is undone alone
// and its caller gets the error; the others are kept. A caller is told only
// once the commit holding its write is durable (the connection syncs at
// every commit).
class WriteBatcher {
public:
    using Write = std::function<void(Database&)>;
    // Told once: null error and the number of the commit that stored the
    // write (1, 2, ... for this batcher), or the error and 0.
    using Done = std::function<void(std::exception_ptr error, std::uint64_t commit)>;

    explicit WriteBatcher(StoreLocation location);
    // Commits what is still queued, then ends the thread.
    ~WriteBatcher();
    WriteBatcher(const WriteBatcher&) = delete;
    WriteBatcher& operator=(const WriteBatcher&) = delete;

    // Queues write for the next commit; done is called on the batcher's
    // thread once that commit is done, and must be quick.
    void Submit(Write write, Done done);

    // Submits write and waits until its commit is done; rethrows what the
    // write threw, or the commit's failure. Returns the commit's number.
    std::uint64_t Run(Write write);

    // Writes queued for the next commit, not yet started.
    std::size_t Queued();

private:
    struct Pending {
        Write write;
        Done done;
        std::exception_ptr error;
    };

    void CommitLoop();
    // Commits batch on the writing connection; records each failure in it.
    void Commit(std::deque<Pending>& batch);
    // The writing connection, opened when there is none.
    Database& Writer();

    const StoreLocation location_;
    std::unique_ptr<Database> database_; // the batcher's thread only

    std::mutex mutex_; // guards the members below
    std::condition_variable queued_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::uint64_t commits_ = 0;

    std::thread thread_; // last: starts once the members above exist
};

} // namespace ulklibrary
