/*
 * These are the slower, general paths behind the inline readers in the header. DecodeCharacter
 * cuts UTF-8 at the same places as the offsets count, CountedByteOf finds an index's byte by
 * scanning, and ShownText uses both steps to build a string one character at a time.
 */
#include "RunText.h"

#include "text/Utf8.h"

namespace runtext {

char32_t DecodeCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t end = at + 1;
    while (end < text.size() && utf8::IsContinuation(static_cast<unsigned char>(text[end])))
        ++end;
    const std::size_t length = end - at;
    char32_t character = utf8::kReplacement;
    if (lead < 0x80) {
        // An ASCII byte with continuation bytes behind it, such as 0x41 0x80, is one character and
        // reads as U+FFFD.
        if (length == 1)
            character = lead;
    } else {
        const utf8::Decoded decoded = utf8::DecodeAt(text, at);
        if (decoded.length == length)
            character = decoded.codePoint;
    }
    at = end;
    return character;
}

std::size_t CountedByteOf(const TextRun& run, int index) {
    if (index >= run.length)
        return run.text.size();
    return utf8::ByteOffsetOf(run.text, static_cast<std::size_t>(index));
}

QString ShownText(const TextRun& run, int from, int count) {
    QString text;
    text.reserve(count);
    std::size_t at = ByteOf(run, from);
    for (int i = 0; i < count; ++i) {
        char32_t character = ShownCharacter(NextCharacter(run.text, at), run.flags);
        if (character >= 9 && character <= 13)
            character = ' ';
        // QString holds UTF-16, so a character above U+FFFF takes two units and the string may be
        // longer than count.
        if (QChar::requiresSurrogates(character)) {
            text.append(QChar(QChar::highSurrogate(character)));
            text.append(QChar(QChar::lowSurrogate(character)));
        } else {
            text.append(QChar(static_cast<char16_t>(character)));
        }
    }
    return text;
}

} // namespace runtext
