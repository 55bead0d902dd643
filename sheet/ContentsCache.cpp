/*
 * Keeps one book's contents in memory and fills them from a library reply, replacing the former
 * book's entries first and stopping at the row and byte limits.
 */
#include "ContentsCache.h"

#include "ContentsReader.h"
#include "ReplyLimits.h"

#include <utility>

// The emptiness test matters because RemoveEntries leaves cachedBook_ set, so the number alone
// could still match.
bool ContentsCache::HoldsBook(std::int32_t book) const {
    return !entries_.empty() && cachedBook_ == book;
}

void ContentsCache::StartBook(std::int32_t book) {
    entries_.clear();
    cachedBook_ = book;
    cut_ = false;
}

void ContentsCache::Append(ContentsEntry entry) {
    entries_.push_back(std::move(entry));
}

void ContentsCache::RemoveEntries() {
    // Let the memory go too: a library's contents can be large.
    std::vector<ContentsEntry>().swap(entries_);
    cut_ = false;
}

void ReadContentsReply(std::string_view reply, std::int32_t book, ContentsCache& cache,
                       bool replyCut) {
    cache.StartBook(book);
    const ReplyPart part = ReplyWithinBytes(
        reply, kContentsReplyLimits.bytes * kDeliveredBytesPerReceivedByte, replyCut);
    ContentsReader reader(part.text);
    ContentsEntry entry;
    bool cut = part.cut;
    while (reader.ReadContentsLine(entry)) {
        // Tested only once a further entry has been read, so a reply of exactly the permitted
        // number of rows is not marked cut.
        if (cache.Entries().size() == kContentsReplyLimits.rows) {
            cut = true;
            break;
        }
        cache.Append(entry);
    }
    if (cut) {
        cache.MarkCut();
    }
}

ContentsCache& SharedContentsCache() {
    static ContentsCache cache;
    return cache;
}
