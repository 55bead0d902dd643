#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads decimal numbers the way the server's replies are read: leading white
// space (blanks, TABs, line ends) and one sign are accepted, reading stops at
// the first other character, and text without digits reads as 0. A number
// beyond 32 bits is held at the nearest end of the range.
//
// The reply readers ask for numbers at rising positions of one text; the
// reader remembers the last run of white space it crossed, so a reply made
// of long white-space runs costs no more than one pass over it.
class LenientNumberReader {
public:
    explicit LenientNumberReader(std::string_view text) : text_(text) {}

    // The number at position at (past the end: 0).
    std::int32_t ReadAt(std::size_t at);

private:
    std::size_t SkipWhiteSpace(std::size_t at);

    std::string_view text_;
    // [whiteRunStart_, whiteRunEnd_) is all white space and whiteRunEnd_ is
    // the end of the text or a character that is not.
    std::size_t whiteRunStart_ = 0;
    std::size_t whiteRunEnd_ = 0;
};

// The number at the start of a text; the page of a Find reply.
std::int32_t ReadLenientNumber(std::string_view text);
