#pragma once

#include "Database.h"
#include "StoreLocation.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ulklibrary {

// Connections to one library, one per thread at a time: a thread leases
// a connection, uses it alone and gives it back. The pool grows to the
// number of threads that use it at once.
class ConnectionPool {
public:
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

    explicit ConnectionPool(StoreLocation location) : location_(std::move(location)) {}

    Lease Acquire();

private:
    void GiveBack(std::unique_ptr<Database> database);

    const StoreLocation location_;
    std::mutex mutex_; // guards idle_
    std::vector<std::unique_ptr<Database>> idle_;
};

} // namespace ulklibrary
