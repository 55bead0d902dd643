/*
 * Encodes code points as UTF-8 and checks, repairs, counts and cuts UTF-8 text. FirstMalformed
 * does the scan behind the validity check, the error position and the repair, reading sequences
 * through DecodeAt, so all three agree on what is malformed. The counting and offset functions
 * look only at which bytes continue a sequence, so they need valid text, which Sanitized produces.
 */
#include "Utf8.h"

namespace utf8 {

// A surrogate or a value above U+10FFFF is written as U+FFFD, so the appended bytes are
// well-formed for any argument.
void Append(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = kReplacement;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

namespace {

// Where the first malformed byte is, or text.size().
std::size_t FirstMalformed(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Decoded decoded = DecodeAt(text, at);
        // A U+FFFD that really stands in the text decodes with length 3; only the length of 1
        // marks a malformed byte.
        if (decoded.codePoint == kReplacement && decoded.length == 1)
            return at;
        at += decoded.length;
    }
    return at;
}

} // namespace

std::size_t FirstMalformedByte(std::string_view text) {
    const std::size_t at = FirstMalformed(text);
    return at == text.size() ? std::string_view::npos : at;
}

bool IsValid(std::string_view text) {
    return FirstMalformed(text) == text.size();
}

std::string Sanitized(std::string_view text) {
    std::size_t at = FirstMalformed(text);
    if (at == text.size())
        return std::string(text);
    std::string out(text.substr(0, at));
    // Each replaced byte grows from one to three, so the spare 16 cover eight of them before the
    // string must grow.
    out.reserve(text.size() + 16);
    while (at < text.size()) {
        const Decoded decoded = DecodeAt(text, at);
        if (decoded.codePoint == kReplacement && decoded.length == 1)
            Append(out, kReplacement);
        else
            out.append(text.substr(at, decoded.length));
        at += decoded.length;
    }
    return out;
}

std::size_t CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += IsContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return count;
}

// In "caf\xC3\xA9 x" index 4, the blank, is at byte 5, because the accented letter takes two.
std::size_t ByteOffsetOf(std::string_view text, std::size_t characterIndex) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (IsContinuation(static_cast<unsigned char>(text[at])))
            continue;
        if (seen == characterIndex)
            return at;
        ++seen;
    }
    return text.size();
}

std::string_view PrefixOf(std::string_view text, std::size_t maxCharacters) {
    return text.substr(0, ByteOffsetOf(text, maxCharacters));
}

} // namespace utf8
