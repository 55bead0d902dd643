#include "ContentsCache.h"

#include <utility>

bool ContentsCache::HoldsBook(std::int32_t book) const {
    return !entries_.empty() && cachedBook_ == book;
}

void ContentsCache::StartBook(std::int32_t book) {
    entries_.clear();
    cachedBook_ = book;
}

void ContentsCache::Append(ContentsEntry entry) {
    entries_.push_back(std::move(entry));
}

void ContentsCache::RemoveEntries() {
    // Let the memory go too: a library's contents can be large.
    std::vector<ContentsEntry>().swap(entries_);
}

ContentsCache& SharedContentsCache() {
    static ContentsCache cache;
    return cache;
}
