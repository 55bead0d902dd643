/*
 * Folds case and classifies bytes of Windows-1252, and converts exactly between it and UTF-8. The
 * byte functions use fixed ranges of the code page and no locale. ToUtf8Exact and FromUtf8Exact
 * undo each other because ByteFor inverts CodePoint for every byte; unlike FromUtf8, they never
 * drop a character or widen it to several.
 */
#include "Windows1252.h"

#include "Utf8.h"

#include <cstdint>

namespace windows1252 {

namespace {

// Where char is signed, 0xE9 would be negative and fail the range tests.
unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

} // namespace

char FoldCase(char byte) {
    const unsigned char b = Byte(byte);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b + 32);
    // Capitals lie 32 below their small letters here; 0xD7, the multiplication sign, would
    // otherwise become 0xF7, the division sign.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return static_cast<char>(b + 32);
    switch (b) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return static_cast<char>(b + 16);
    case 0x9F: // Y diaeresis
        return static_cast<char>(0xFF);
    default:
        return byte;
    }
}

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = FoldCase(c);
    return folded;
}

bool IsWordByte(char byte) {
    const unsigned char b = Byte(byte);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_')
        return true;
    if (b >= 0xC0)
        return b != 0xD7 && b != 0xF7;
    switch (b) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    // The two ordinal indicators and the micro sign count as letters.
    case 0xAA:
    case 0xB5:
    case 0xBA:
        return true;
    default:
        return false;
    }
}

bool IsWhitespace(char byte) {
    const unsigned char b = Byte(byte);
    return b == ' ' || (b >= 9 && b <= 13);
}

int ByteFor(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    // U+0081 is found at entry 1 and gives 0x81; U+0080 is not in the table and gives -1.
    for (int i = 0; i < 32; ++i)
        if (kHighCharacters[static_cast<std::size_t>(i)] == code)
            return 0x80 + i;
    return -1;
}

std::string ToUtf8Exact(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        if (Byte(c) < 0x80)
            out.push_back(c);
        else
            utf8::Append(out, CodePoint(Byte(c)));
    }
    return out;
}

std::string FromUtf8Exact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (Byte(text[at]) < 0x80) {
            out.push_back(text[at++]);
            continue;
        }
        const utf8::Decoded decoded = utf8::DecodeAt(text, at);
        at += decoded.length;
        // A malformed byte arrives as U+FFFD, which has no byte in the code page, so it too
        // becomes "?".
        const int byte = ByteFor(decoded.codePoint);
        out.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
    }
    return out;
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (Byte(c) >= 0x80)
            return false;
    return true;
}

} // namespace windows1252
