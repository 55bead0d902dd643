#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Page text, titles, notes and every other text of the system are UTF-8, and
// character offsets count Unicode code points. These are the few operations
// on that form that the reader and the server share; anything that needs
// Unicode's character properties lives beside its user.
namespace utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// One decoded character and the bytes it took.
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0; // 1 to 4; 1 for a malformed byte
};

// The character that starts at text[at] (at < text.size()). A malformed
// sequence (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate, anything above U+10FFFF) is U+FFFD standing for its first byte
// alone, so every byte of any input is read exactly once.
// Inline: the page layout decodes every character beyond ASCII of a page.
inline Decoded DecodeAt(std::string_view text, std::size_t at);

// A byte that continues a sequence (10xxxxxx), never the start of a character.
constexpr bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void Append(std::string& out, char32_t codePoint);

bool IsValid(std::string_view text);

// Where the first malformed byte of text is; npos when there is none.
std::size_t FirstMalformedByte(std::string_view text);

// The text with each malformed byte (as DecodeAt reads it) made U+FFFD, so
// that a text from a file or the network holds only whole characters.
// Valid text comes back unchanged.
std::string Sanitized(std::string_view text);

// Characters of valid UTF-8 text: its bytes that start a character.
std::size_t CountCodePoints(std::string_view text);

// The byte offset of the character with the given index in valid text (the
// size when it has fewer characters).
std::size_t ByteOffsetOf(std::string_view text, std::size_t characterIndex);

// At most maxCharacters characters of valid text, never a cut character.
std::string_view PrefixOf(std::string_view text, std::size_t maxCharacters);

inline Decoded DecodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    // The common case beyond ASCII: Latin, Greek, Cyrillic, Hebrew, Arabic.
    if (lead >= 0xC2 && lead < 0xE0 && text.size() - at >= 2 && IsContinuation(byte(at + 1)))
        return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(at + 1) & 0x3F)), 2};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (text.size() - at < length)
        return {kReplacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (!IsContinuation(next))
            return {kReplacement, 1};
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {kReplacement, 1};
    return {code, length};
}

} // namespace utf8
