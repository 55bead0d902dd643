#pragma once

#include <cstddef>
#include <string_view>

// The most of one contents or index reply that the book sheet takes in. Every
// row taken becomes an item of a list, so a reply is bounded twice: by its
// rows, which bound the items and the time to make them, and by its bytes,
// which bound what those items copy however long their texts are.
struct ReplyLimits {
    std::size_t rows;
    std::size_t bytes;
};

// A real book's contents have a few thousand entries at most, and a book has
// at most 10,000 pages: 20,000 entries leave two for every page. 4 MiB gives
// each of them 200 bytes, three times a long title with its numbers.
inline constexpr ReplyLimits kContentsReplyLimits{20'000, std::size_t{4} << 20};

// A lookup answers the rows of one word (the library sends at most 200 of
// them), while the rows of a whole book's index run to a few tens of
// thousands: 20,000 takes in a hundred times the most the library sends for
// a word, or a small book's whole index from a library that answered that
// way, and bounds what one lookup adds to the list. 4 MiB gives each row 200
// bytes, a word, a chapter and a line of context.
inline constexpr ReplyLimits kIndexReplyLimits{20'000, std::size_t{4} << 20};

// What a reader reads of a reply: the text before its first NUL when that
// fits in maxBytes. Otherwise the text is cut after its last LF within
// maxBytes, so that no row is read short of its end (none at all when no LF
// is within them), and cut is set. Looks at no more than maxBytes + 1 bytes,
// so a reply far beyond the limit costs no more than one at it.
struct ReplyPart {
    std::string_view text;
    bool cut = false;
};
ReplyPart ReplyWithinBytes(std::string_view reply, std::size_t maxBytes);
