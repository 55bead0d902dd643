#pragma once

#include "ContentsEntry.h"

#include <cstdint>
#include <string_view>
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

    // True when the reply the entries came from held more than the cache
    // took in (kContentsReplyLimits).
    bool WasCut() const { return cut_; }

    // Drops every entry and makes the cache the book's, before its entries
    // are appended one by one.
    void StartBook(std::int32_t book);
    void Append(ContentsEntry entry);
    void MarkCut() { cut_ = true; }

    // Drops every entry but keeps cachedBook; the library dialog calls it
    // after each successful connection, when a library's contents may differ.
    void RemoveEntries();

private:
    std::vector<ContentsEntry> entries_;
    std::int32_t cachedBook_ = 0;
    bool cut_ = false;
};

// Makes the cache the book's and reads a GetContents reply into it, as far as
// kContentsReplyLimits let: entries beyond the first 20,000, or past the
// reply's first 2 MiB, are left out and the cache is marked cut. replyCut
// says the request layer delivered only the reply's start: its last row,
// which may be part of one, is left out too.
void ReadContentsReply(std::string_view reply, std::int32_t book, ContentsCache& cache,
                       bool replyCut = false);

// The one cache of the process.
ContentsCache& SharedContentsCache();
