/*
 * Eviction is strictly by age of insertion: Find leaves age_ alone, so a hit does not keep an
 * entry longer.
 */
#include "BitmapCache.h"

namespace ulklibrary {

std::shared_ptr<const std::string> BitmapCache::Find(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

void BitmapCache::Insert(const Key& key, std::shared_ptr<const std::string> bitmap) {
    if (!bitmap || bitmap->size() > maxBytes_)
        return;
    std::lock_guard lock(mutex_);
    // A second age_ entry for one key would later make eviction look up an entry already erased.
    if (entries_.count(key))
        return;
    while (bytes_ + bitmap->size() > maxBytes_ && !age_.empty()) {
        const auto oldest = entries_.find(age_.front());
        bytes_ -= oldest->second->size();
        entries_.erase(oldest);
        age_.pop_front();
    }
    bytes_ += bitmap->size();
    age_.push_back(key);
    entries_.emplace(key, std::move(bitmap));
}

} // namespace ulklibrary
