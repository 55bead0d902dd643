/*
 * Keeps byte blocks in memory up to a total of maxBytes_, dropping the earliest inserted first.
 * Lookups share the lock and leave the order alone.
 */
#include "ReadCache.h"

#include <mutex>

namespace ulklibrary {

KeptBytes ReadCache::Find(const Key& key) {
    std::shared_lock lock(mutex_);
    const auto found = entries_.find(key);
    return found == entries_.end() ? KeptBytes{} : found->second;
}

void ReadCache::Insert(const Key& key, KeptBytes bytes) {
    if (!bytes || bytes.bytes.size() > maxBytes_)
        return;
    std::lock_guard lock(mutex_);
    if (entries_.count(key))
        return;
    // With a limit of 100, 90 held and 20 arriving, entries go until at most 80 remain.
    while (bytes_ + bytes.bytes.size() > maxBytes_ && !age_.empty()) {
        const auto oldest = entries_.find(age_.front());
        bytes_ -= oldest->second.bytes.size();
        entries_.erase(oldest);
        age_.pop_front();
    }
    bytes_ += bytes.bytes.size();
    age_.push_back(key);
    entries_.emplace(key, std::move(bytes));
}

} // namespace ulklibrary
