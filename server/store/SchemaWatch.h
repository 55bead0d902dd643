#pragma once

#include "Database.h"
#include "StoreLocation.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

namespace ulklibrary {

// Another build changed the library's schema under a running process, whose
// statements may now fail on tables that moved: answered as a store that
// cannot serve now (503) until the process is started again with that build.
class SchemaChanged : public StoreUnavailable {
public:
    using StoreUnavailable::StoreUnavailable;
};

// Tells whether a store's failure came from another build taking a schema
// step after this process opened the library (any command of a newer build
// on the same file, a newer node on the same database). Only a failure costs a
// look, the version read on a connection of its own, so what succeeds pays
// nothing. Once a change is seen it is logged once, and every later call of
// the store is refused at once.
class SchemaWatch {
public:
    SchemaWatch(StoreLocation location, int opened);

    // Throws SchemaChanged once a change has been seen.
    void RefuseIfChanged() const;

    // failure itself, or a SchemaChanged when the library's schema is no
    // longer the one opened.
    std::exception_ptr Explain(std::exception_ptr failure);

private:
    const StoreLocation location_;
    const int opened_;
    std::atomic<bool> changed_{false};
    std::mutex mutex_;          // guards the members below, and one look at a time
    std::string message_;       // set once, before changed_
    std::exception_ptr looked_; // the failure last looked into
};

} // namespace ulklibrary
