#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace ulklibrary {

// Picture bitmap files kept in memory once read, so that a thumbnail sent a
// thousand times is copied out of the store once. A book's pictures change
// only with a new edition in its place (numbers are not reused), so an entry
// names the edition it was read from and stays right for as long as that
// edition is the book's; the caller checks that, as another process or node
// may put a new edition in place or remove the book. Bounded in bytes;
// the oldest entries go first. Safe to use from many threads.
class BitmapCache {
public:
    struct Key {
        int book = 0;
        std::int64_t edition = 0;
        int page = 0;
        int number = 0;
        bool large = false;
        auto operator<=>(const Key&) const = default;
    };

    explicit BitmapCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    std::shared_ptr<const std::string> Find(const Key& key);
    void Insert(const Key& key, std::shared_ptr<const std::string> bitmap);

private:
    const std::size_t maxBytes_;
    std::mutex mutex_; // guards the members below
    std::map<Key, std::shared_ptr<const std::string>> entries_;
    std::deque<Key> age_; // oldest first
    std::size_t bytes_ = 0;
};

} // namespace ulklibrary
