#pragma once

#include "server/common/KeptBytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace ulklibrary {

// Pages and picture bitmaps kept in memory once read, so that a page turned
// to a thousand times is looked up in the store once; and, in a cache of
// their own, the pages the trigram index names for a Find's text. A book's
// pages and pictures change only with a new edition in its place (numbers
// are not reused), so an entry names the edition it was read from and stays right
// for as long as that edition is the book's; the caller checks that on every
// request, as another process or node may put a new edition in place or
// remove the book. Bounded in bytes; the oldest entries go first (those of an
// edition gone among them). Safe to use from many threads.
class ReadCache {
public:
    enum class Kind { Page, SmallPicture, LargePicture, FindCandidates };
    struct Key {
        Kind kind = Kind::Page;
        int book = 0;
        std::int64_t edition = 0;
        int page = 0;
        int number = 0;   // of a picture
        std::string text; // of a Find
        auto operator<=>(const Key&) const = default;
    };

    explicit ReadCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // Empty when not kept.
    KeptBytes Find(const Key& key);
    void Insert(const Key& key, KeptBytes bytes);

private:
    const std::size_t maxBytes_;
    // Guards the members below; every network thread looks things up at
    // once, so finds share it.
    std::shared_mutex mutex_;
    std::map<Key, KeptBytes> entries_;
    std::deque<Key> age_;   // oldest first
    std::size_t bytes_ = 0; // of the entries, their keys and bookkeeping
};

} // namespace ulklibrary
