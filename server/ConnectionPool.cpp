/*
 * Reuses the connection given back last, or opens a new one when none is idle.
 */
#include "ConnectionPool.h"

namespace ulklibrary {

ConnectionPool::Lease ConnectionPool::Acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Database> database = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(database));
        }
    }
    // The lock is already released here, so a slow open holds up no other thread.
    return Lease(*this, Database::Open(location_, Database::OpenMode::MustExist));
}

void ConnectionPool::GiveBack(std::unique_ptr<Database> database) {
    if (!database)
        return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(database));
}

} // namespace ulklibrary
