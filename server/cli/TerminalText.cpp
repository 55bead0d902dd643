#include "TerminalText.h"

#include "text/Utf8.h"

namespace ulklibrary {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& line, const char* prefix, char32_t value, int digits) {
    line += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        line += kHex[(value >> shift) & 0xF];
}

// C1 controls; the overrides and isolates that reorder what follows them;
// and the line and paragraph separators, which some viewers break a line at.
// The plain direction marks (U+200E, U+200F, U+061C) stay: right-to-left
// titles need them and they reorder nothing strongly.
bool IsDisguising(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

} // namespace

std::string TerminalText(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded character = utf8::DecodeAt(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool malformed = character.codePoint == utf8::kReplacement && character.length == 1;
        if (malformed || (byte < 0x20 && byte != '\t') || byte == 0x7F)
            AppendHex(line, "\\x", byte, 2);
        else if (IsDisguising(character.codePoint))
            AppendHex(line, "\\u", character.codePoint, 4);
        else
            line.append(text.substr(at, character.length));
        at += character.length;
    }
    return line;
}

} // namespace ulklibrary
