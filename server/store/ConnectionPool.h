#pragma once

#include "Database.h"
#include "StoreLocation.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace ulklibrary {

// Connections to one library, one per thread at a time: a thread leases a
// connection, uses it alone and gives it back. The pool opens connections as
// threads need them, up to a bound; beyond it a thread waits for one to come
// back, for a bounded time, and is then refused (StoreUnavailable). A
// connection that broke is dropped when it comes back, with the idle ones
// beside it, which the same outage most likely broke too. While the database
// cannot be reached, one thread at a time tries to connect again and the
// others are refused at once.
class ConnectionPool {
public:
    struct Options {
        std::size_t maxConnections = 64;
        std::chrono::milliseconds wait{5000};
    };

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Database> database)
            : pool_(pool), database_(std::move(database)) {}
        ~Lease() { pool_.GiveBack(std::move(database_)); }
        Lease(Lease&& other) noexcept : pool_(other.pool_), database_(std::move(other.database_)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& operator*() const { return *database_; }
        Database* operator->() const { return database_.get(); }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Database> database_;
    };

    ConnectionPool(StoreLocation location, Options options);
    explicit ConnectionPool(StoreLocation location) : ConnectionPool(std::move(location), {}) {}

    Lease Acquire();

    // Connections open now, leased or idle.
    std::size_t OpenConnections();

private:
    void GiveBack(std::unique_ptr<Database> database);
    // Gives back the place of a connection that did not open; reachable
    // says whether the database answered.
    void FailedToOpen(bool reachable);

    const StoreLocation location_;
    const Options options_;
    std::mutex mutex_; // guards the members below
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Database>> idle_;
    std::size_t open_ = 0;     // leased, idle, or being opened
    bool unreachable_ = false; // the last attempt to connect could not
    bool probing_ = false;     // a thread is trying again meanwhile
};

} // namespace ulklibrary
