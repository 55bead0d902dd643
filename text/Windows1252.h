#pragma once

#include <array>
#include <string>
#include <string_view>

// Book text, notes and replies are 8-bit Windows-1252: the one table of the
// code page, shared by the reader and the server, and the server's notion of
// letters and case for Find and the index.
namespace windows1252 {

// Code points of 0x80..0x9F, where the code page differs from Latin-1. The
// five bytes it leaves undefined hold the control character of the same
// number.
inline constexpr std::array<char16_t, 32> kHighCharacters = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character a byte stands for; every byte outside 0x80..0x9F is the code
// point of the same number.
constexpr char16_t CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighCharacters[byte - 0x80] : char16_t{byte};
}

// False for the five bytes the code page leaves undefined.
constexpr bool IsDefined(unsigned char byte) {
    return byte < 0x80 || byte > 0x9F || CodePoint(byte) != byte;
}

// The lower-case form of a byte: ASCII and the Latin letters of the code page.
char FoldCase(char byte);
std::string FoldCase(std::string_view text);

// Letters (any case), digits and "_": the bytes a whole word is made of.
bool IsWordByte(char byte);

// Tab, line feed, vertical tab, form feed, carriage return and blank.
bool IsWhitespace(char byte);

// The byte that stands for a character in the code page, or -1 when it has
// none. The five undefined bytes stand for the control characters of the
// same number, so that every byte has a character and back.
int ByteFor(char32_t codePoint);

// Every byte as its one character (the undefined five as those control
// characters): what a client of the code page sent, as UTF-8, losing
// nothing; FromUtf8Exact gives the same bytes back.
std::string ToUtf8Exact(std::string_view bytes);

// Each character of UTF-8 text as exactly one byte: its own, or "?" when
// the code page has none (a malformed byte counts as one character, "?"),
// so that character offsets in the text are byte offsets in the result.
std::string FromUtf8Exact(std::string_view utf8);

bool IsAscii(std::string_view text);

} // namespace windows1252
