#include "ConnectionPool.h"

namespace ulklibrary {

ConnectionPool::ConnectionPool(StoreLocation location, Options options)
    : location_(std::move(location)), options_(options) {
    if (options_.maxConnections == 0)
        throw StoreError("a connection pool needs room for one connection at least");
}

ConnectionPool::Lease ConnectionPool::Acquire() {
    for (;;) {
        std::unique_ptr<Database> idle;
        {
            std::unique_lock lock(mutex_);
            const bool free = returned_.wait_for(lock, options_.wait, [this] {
                return !idle_.empty() || open_ < options_.maxConnections;
            });
            if (!free)
                throw StoreUnavailable("all " + std::to_string(options_.maxConnections) +
                                       " connections to the library are busy");
            if (idle_.empty()) {
                // While the database cannot be reached, one thread at a time
                // finds out whether it is back; the others are refused at
                // once instead of each waiting out a connection attempt.
                if (unreachable_ && probing_)
                    throw StoreUnavailable("the library's database cannot be reached");
                probing_ = unreachable_;
                ++open_; // its place is taken while it opens, outside the lock
                break;
            }
            idle = std::move(idle_.back());
            idle_.pop_back();
        }
        // Checked outside the lock: for a server's connection it reads the
        // socket.
        if (idle->Usable())
            return Lease(*this, std::move(idle));
        // Ended while idle, as when the database restarted: its place is
        // free for a new one.
        {
            std::lock_guard lock(mutex_);
            --open_;
        }
        returned_.notify_one();
    }
    std::unique_ptr<Database> database;
    try {
        database = Database::Open(location_, Database::OpenMode::MustExist);
    } catch (const StoreUnavailable&) {
        FailedToOpen(false);
        throw;
    } catch (...) {
        FailedToOpen(true);
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        unreachable_ = probing_ = false;
    }
    return Lease(*this, std::move(database));
}

void ConnectionPool::FailedToOpen(bool reachable) {
    {
        std::lock_guard lock(mutex_);
        --open_;
        unreachable_ = !reachable;
        probing_ = false;
    }
    returned_.notify_one();
}

std::size_t ConnectionPool::OpenConnections() {
    std::lock_guard lock(mutex_);
    return open_;
}

void ConnectionPool::GiveBack(std::unique_ptr<Database> database) {
    if (!database)
        return; // moved away
    std::vector<std::unique_ptr<Database>> dropped;
    {
        std::lock_guard lock(mutex_);
        if (database->Usable()) {
            idle_.push_back(std::move(database));
        } else {
            dropped.swap(idle_);
            open_ -= 1 + dropped.size();
        }
    }
    returned_.notify_all();
    // Closed outside the lock: closing a connection may wait on the network.
    database.reset();
    dropped.clear();
}

} // namespace ulklibrary
