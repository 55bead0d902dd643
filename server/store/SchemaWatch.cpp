/*
 * Decides whether a store failure came from a changed schema by reading the version again on a
 * second connection. Explain makes that look, writes message_ and then sets changed_, after which
 * each later StoreError it is given becomes a SchemaChanged. RefuseIfChanged reads the flag
 * without the mutex, so asking before a store call costs one atomic load.
 */
#include "SchemaWatch.h"

#include "Schema.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace ulklibrary {

SchemaWatch::SchemaWatch(StoreLocation location, int opened)
    : location_(std::move(location)), opened_(opened) {}

void SchemaWatch::RefuseIfChanged() const {
    // The acquire pairs with the release store in Explain: a thread that sees true also sees the
    // finished message_, which is not written again.
    if (changed_.load(std::memory_order_acquire))
        throw SchemaChanged(message_);
}

std::exception_ptr SchemaWatch::Explain(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StoreUnavailable&) {
        return failure; // a database away (or a change already told) needs no look
    } catch (const StoreError&) {
    } catch (...) {
        return failure;
    }
    // Held through the open and the version read, so threads that fail together look one after
    // another, and those waiting behind a look that found a change reuse its answer.
    std::lock_guard lock(mutex_);
    if (changed_.load(std::memory_order_relaxed))
        return std::make_exception_ptr(SchemaChanged(message_));
    // A commit that failed fails each write of its batch with one error.
    if (failure == looked_)
        return failure;
    // Set before the look, so a look that fails is not repeated for the same error. Keeping the
    // pointer also keeps the exception alive, so a later one cannot take its address and compare
    // equal.
    looked_ = failure;
    int version = opened_;
    try {
        const std::unique_ptr<Database> database =
            Database::Open(location_, Database::OpenMode::MustExist);
        version = SchemaVersion(*database);
    } catch (const StoreError&) {
        return failure; // no second opinion; the failure speaks for itself
    }
    if (version == opened_)
        return failure;
    const std::string schema = std::to_string(version);
    message_ = "the library is of schema " + schema + ", this server's build of schema " +
               std::to_string(opened_);
    if (version > opened_)
        std::fprintf(stderr,
                     "error: the library was upgraded to schema %s by a newer build; restart "
                     "this server with that build\n",
                     schema.c_str());
    else
        std::fprintf(stderr,
                     "error: the library's schema went back to %s from %d, which this server "
                     "opened; restart it with a build of schema %s\n",
                     schema.c_str(), opened_, schema.c_str());
    changed_.store(true, std::memory_order_release);
    return std::make_exception_ptr(SchemaChanged(message_));
}

} // namespace ulklibrary
