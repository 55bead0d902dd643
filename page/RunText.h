#pragma once

#include "TextRun.h"

#include <QString>
#include <cstddef>
#include <string_view>

// The characters of a run's UTF-8 text by index, as offsets count them.
namespace runtext {

// Whether every character of the run is one byte, so that an index is its
// byte (a run of ASCII).
inline bool IsSingleByte(const TextRun& run) {
    return run.text.size() == static_cast<std::size_t>(run.length);
}

// The character whose first byte is text[at], moving at past it. A character
// is a byte that does not continue a sequence with the continuation bytes
// after it, as the tokenizer counts them; one that is no well-formed UTF-8
// (only text that did not come through the request layer) reads as U+FFFD.
char32_t DecodeCharacter(std::string_view text, std::size_t& at);
// DecodeCharacter, with ASCII and well-formed characters of two and three
// bytes (Latin, Greek, Cyrillic, kana, ideographs) read at once.
inline char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t left = text.size() - at;
    const unsigned char lead = bytes[at];
    // A character is its first byte and every continuation byte after it.
    const auto continues = [bytes, at](std::size_t i) { return (bytes[at + i] & 0xC0) == 0x80; };
    if (lead < 0x80) {
        if (left == 1 || !continues(1)) {
            ++at;
            return lead;
        }
    } else if (lead >= 0xE0 && lead < 0xF0) {
        if (left >= 3 && continues(1) && continues(2) && (left == 3 || !continues(3))) {
            const char32_t character =
                ((lead & 0x0Fu) << 12) | ((bytes[at + 1] & 0x3Fu) << 6) | (bytes[at + 2] & 0x3Fu);
            // No overlong form, no surrogate.
            if (character >= 0x800 && (character < 0xD800 || character > 0xDFFF)) {
                at += 3;
                return character;
            }
        }
    } else if (lead >= 0xC2 && lead < 0xE0) {
        if (left >= 2 && continues(1) && (left == 2 || !continues(2))) {
            at += 2;
            return ((lead & 0x1Fu) << 6) | (bytes[at - 1] & 0x3Fu);
        }
    }
    return DecodeCharacter(text, at);
}

// The byte at which character index of run starts; the text's size for
// index == length.
std::size_t CountedByteOf(const TextRun& run, int index);
inline std::size_t ByteOf(const TextRun& run, int index) {
    if (IsSingleByte(run))
        return static_cast<std::size_t>(index);
    if (index < run.length && !run.characterStarts.empty())
        return run.characterStarts[static_cast<std::size_t>(index)];
    return CountedByteOf(run, index);
}

// The code point of character index of run.
inline char32_t CharacterAt(const TextRun& run, int index) {
    std::size_t at = ByteOf(run, index);
    return NextCharacter(run.text, at);
}

// The character that a run with flags shows for character: "<" for the
// U+2039 of code marked lt (RunBuilder), else the character itself.
constexpr char32_t LessStandIn = 0x2039;
inline char32_t ShownCharacter(char32_t character, unsigned int flags) {
    return character == LessStandIn && (flags & RUN_LESS_STANDIN) ? U'<' : character;
}

// Characters from..from + count - 1 of run as they are shown: a tab, line
// feed, vertical tab, form feed or carriage return as a blank, so that no
// font draws a box for it; a stand-in as what it stands for. Each character stays one code point,
// so the string's code points match the run's characters one for one.
QString ShownText(const TextRun& run, int from, int count);

} // namespace runtext
