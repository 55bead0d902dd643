#pragma once

#include "ContentsEntry.h"

#include <cstdint>
#include <vector>

// The entries of the book whose contents were read last, in reply order,
// kept for the life of the process so that opening the book sheet again for
// the same book needs no new reading. Used on the user-interface thread only.
class ContentsCache {
public:
    const std::vector<ContentsEntry>& Entries() const { return entries_; }
    std::int32_t CachedBook() const { return cachedBook_; }

    // True when the cache can stand for the book's contents: it holds at
    // least one entry and they are that book's. An empty cache never does.
    bool HoldsBook(std::int32_t book) const;

    // Drops every entry and makes the cache the book's, before its entries
    // are appended one by one.
    void StartBook(std::int32_t book);
    void Append(ContentsEntry entry);

    // Drops every entry but keeps cachedBook; the library dialog calls it
    // after each successful connection, when a library's contents may differ.
    void RemoveEntries();

private:
    std::vector<ContentsEntry> entries_;
    std::int32_t cachedBook_ = 0;
};

// The one cache of the process.
ContentsCache& SharedContentsCache();
