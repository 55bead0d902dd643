/*
 * Checks and rewrites a login text in a single walk over its decoded characters.
 */
#include "LoginField.h"

#include "text/Utf8.h"

namespace {

bool IsForbidden(char32_t character) {
    return character == '?' || character == '&' || character == '+' || character == '%' ||
           character == '#' || character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

} // namespace

bool CheckLoginField(std::string& text, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded decoded = utf8::DecodeAt(text, at);
        // A genuine U+FFFD takes three bytes in UTF-8, so length 1 marks a byte that failed to
        // decode.
        const bool malformed = decoded.codePoint == utf8::kReplacement && decoded.length == 1;
        if (malformed || IsForbidden(decoded.codePoint) || ++characters > maxCharacters) {
            return false;
        }
        if (decoded.codePoint == ' ') {
            // One byte replaces one byte, so at and decoded.length stay right.
            text[at] = '+';
        }
        at += decoded.length;
    }
    return true;
}
