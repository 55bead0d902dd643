#pragma once

#include <string>
#include <vector>

// A highlight as the library server stores it for a page: two character
// offsets and a text (empty for highlights made in the reader).
struct StoredHighlight {
    int startOffset = 0;
    int endOffset = 0;
    std::string text;

    friend bool operator==(const StoredHighlight&, const StoredHighlight&) = default;
};

// At most this many records of one reply are taken, as many as the server
// keeps for a page: a reply can hold no more than the reader could write back,
// and a hostile one cannot make every repaint walk millions of highlights.
constexpr std::size_t kMaxStoredHighlights = 4096;

// Reads a highlights reply: records "start,end,text" ended by "@@", CR LF or
// the end of the text; records without exactly three fields are skipped.
// The reply is written into (it is NUL-terminated and split in place).
std::vector<StoredHighlight> ReadHighlightReply(char* reply);

// The upload body: each record as "start,end,text@@", in order, then CR LF.
// A text that could not be read back as it is (one holding a line break or
// ending in "@") is written empty.
std::string FormatHighlightUpload(const std::vector<StoredHighlight>& records);
