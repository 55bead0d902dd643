/*
 * Checks when cached contents may stand in for reading a book again: HoldsBook is true only for
 * the number last given to StartBook, and only while entries are held. StartBook drops the entries
 * of the book before, and Append adds to the end. RemoveEntries empties the list but leaves the
 * book number, so CachedBook alone does not show that the contents are there.
 */
#include "sheet/ContentsCache.h"

#include <gtest/gtest.h>

namespace {

// Takes the title before the page, as a server reply orders them, while ContentsEntry stores the
// page first.
ContentsEntry Entry(std::int32_t id, std::int32_t parentId, const char* title, std::int32_t page) {
    return ContentsEntry{id, parentId, page, title};
}

TEST(ContentsCache, StandsForABookOnlyWithEntriesOfThatBook) {
    ContentsCache cache;
    EXPECT_FALSE(cache.HoldsBook(0)) << "a fresh cache is empty, whatever cachedBook says";

    cache.StartBook(3);
    EXPECT_FALSE(cache.HoldsBook(3)) << "a book read without entries is read again";

    cache.Append(Entry(1, 0, "One", 4));
    cache.Append(Entry(2, 1, "Two", 5));
    EXPECT_TRUE(cache.HoldsBook(3));
    EXPECT_FALSE(cache.HoldsBook(4));
    ASSERT_EQ(cache.Entries().size(), 2u);
    EXPECT_EQ(cache.Entries()[1], Entry(2, 1, "Two", 5));
}

TEST(ContentsCache, StartingAnotherBookReplacesTheEntries) {
    ContentsCache cache;
    cache.StartBook(3);
    cache.Append(Entry(1, 0, "One", 4));
    cache.StartBook(7);
    cache.Append(Entry(9, 0, "Nine", 2));
    EXPECT_EQ(cache.CachedBook(), 7);
    ASSERT_EQ(cache.Entries().size(), 1u);
    EXPECT_EQ(cache.Entries()[0].title, "Nine");
}

TEST(ContentsCache, RemovingEntriesKeepsTheBookButNoLongerStandsForIt) {
    ContentsCache cache;
    cache.StartBook(3);
    cache.Append(Entry(1, 0, "One", 4));
    cache.RemoveEntries();
    EXPECT_TRUE(cache.Entries().empty());
    EXPECT_EQ(cache.CachedBook(), 3);
    EXPECT_FALSE(cache.HoldsBook(3));
}

} // namespace
