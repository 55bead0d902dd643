#include "ReadCache.h"

#include <mutex>

namespace ulklibrary {

namespace {

// What an entry costs beyond its bytes: the map's node and the key kept
// twice. Counted so that many tiny entries cannot grow the cache unseen.
std::size_t EntryBytes(const ReadCache::Key& key, const KeptBytes& bytes) {
    return bytes.bytes.size() + 2 * (sizeof(ReadCache::Key) + key.text.size()) + 64;
}

} // namespace

KeptBytes ReadCache::Find(const Key& key) {
    std::shared_lock lock(mutex_);
    const auto found = entries_.find(key);
    return found == entries_.end() ? KeptBytes{} : found->second;
}

void ReadCache::Insert(const Key& key, KeptBytes bytes) {
    if (!bytes || EntryBytes(key, bytes) > maxBytes_)
        return;
    std::lock_guard lock(mutex_);
    if (entries_.count(key))
        return;
    while (bytes_ + EntryBytes(key, bytes) > maxBytes_ && !age_.empty()) {
        const auto oldest = entries_.find(age_.front());
        bytes_ -= EntryBytes(oldest->first, oldest->second);
        entries_.erase(oldest);
        age_.pop_front();
    }
    bytes_ += EntryBytes(key, bytes);
    age_.push_back(key);
    entries_.emplace(key, std::move(bytes));
}

} // namespace ulklibrary
