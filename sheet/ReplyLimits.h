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

// The byte limit of both, and the most of a reply the request takes in: a
// longer one is cut there by the request layer, not failed, and then here
// after its last whole row. It is the request layer's text limit
// (HttpReplyLimits), since a reply goes into a buffer that grows by 1 KiB a
// read and copies what it holds each time, so taking N bytes copies about
// N * N / 2 KiB: 2 GiB for 2 MiB, and four times that for 4 MiB, while the
// user-interface thread, which makes these requests, waits (bench_net's
// TextBodyRead: up to a second for 2 MiB, four for 4 MiB).
inline constexpr std::size_t kSheetReplyBytes = std::size_t{2} << 20;

// The readers below read what the request layer delivered: UTF-8, in which a
// byte of an older library's code page, or a malformed byte, takes up to
// three. They bound it by this many times the byte limit, so that a reply
// the layer took in whole is read whole; the layer cuts a longer one at the
// byte limit, counted on the bytes received.
inline constexpr std::size_t kDeliveredBytesPerReceivedByte = 3;

// A real book's contents have a few thousand entries at most, and a book has
// at most 10,000 pages: 20,000 entries leave two for every page. 2 MiB gives
// each of them over 100 bytes, a long title with its numbers.
inline constexpr ReplyLimits kContentsReplyLimits{20'000, kSheetReplyBytes};

// A lookup answers the rows of one word (the library sends at most 200 of
// them), while the rows of a whole book's index run to a few tens of
// thousands: 20,000 takes in a hundred times the most the library sends for
// a word, or a small book's whole index from a library that answered that
// way, and bounds what one lookup adds to the list. 2 MiB gives each row over
// 100 bytes, a word, a chapter and a line of context.
inline constexpr ReplyLimits kIndexReplyLimits{20'000, kSheetReplyBytes};

// What a reader reads of a reply: the text before its first NUL when that
// fits in maxBytes and is whole. Otherwise the text is cut after its last LF
// within maxBytes, so that no row is read short of its end (none at all when
// no LF is within them), and cut is set. A reply the request layer cut
// (replyCut) is whole only when a NUL ends it before the cut. Looks at no
// more than maxBytes + 1 bytes, so a reply far beyond the limit costs no more
// than one at it.
struct ReplyPart {
    std::string_view text;
    bool cut = false;
};
ReplyPart ReplyWithinBytes(std::string_view reply, std::size_t maxBytes, bool replyCut = false);
