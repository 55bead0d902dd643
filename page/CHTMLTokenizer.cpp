/*
 * Finds where texts and tags end in a markup buffer, jumping with memchr from one candidate byte
 * to the next; the tokenizer methods set up and clear the input state.
 */
#include "CHTMLTokenizer.h"

namespace markup_scan {

const Byte* SkipRestOfText(const Byte* p, const Byte* end) {
    while (p != end) {
        const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (!found)
            return end;
        const Byte* less = static_cast<const Byte*>(found);
        // A '<' as the last byte belongs to the text, and has no next byte to test.
        if (less + 1 == end)
            return end;
        if (!KeepsLessAsText(less[1]))
            return less;
        p = less + 1;
    }
    return end;
}

int ReadTagBySearch(const Byte*& p, const Byte* end, char* buffer, int& stored) {
    // p must stand on the tag's '<'; at end the length would wrap round.
    const void* found = std::memchr(p + 1, '>', static_cast<std::size_t>(end - p - 1));
    if (!found) {
        p = end;
        return TokenEnd;
    }
    const Byte* greater = static_cast<const Byte*>(found);
    const std::size_t tagLength = static_cast<std::size_t>(greater - p);
    // At most MAX_TOKEN_TEXT characters of the tag, as of a text.
    std::size_t kept = 0;
    int characters = 0;
    // Continuation bytes are still taken at the character limit, so the last character is not
    // split by it.
    while (kept < tagLength && kept < MAX_TOKEN_BYTES &&
           (characters < MAX_TOKEN_TEXT || IsContinuation(p[kept]))) {
        characters += IsContinuation(p[kept]) ? 0 : 1;
        ++kept;
    }
    stored = static_cast<int>(kept);
    std::memcpy(buffer, p, static_cast<std::size_t>(stored));
    const bool closing = p[1] == '/';
    const std::size_t nameStart = closing ? 2 : 1;
    const void* nul = std::memchr(p, '\0', tagLength);
    const std::size_t nameEnd =
        nul ? static_cast<std::size_t>(static_cast<const Byte*>(nul) - p) : tagLength;
    // The name is read from the source, not the shortened copy: "</b>" passes one byte, "b".
    const int kind = ClassifyTag(p + nameStart, nameEnd - nameStart, closing);
    p = greater + 1;
    return kind;
}

} // namespace markup_scan

void CHTMLTokenizer::Reset() {
    source = nullptr;
    position = 0;
    length = 0;
    bufferLength = 0;
    buffer[0] = '\0';
}

bool CHTMLTokenizer::SetInput(const char* text, unsigned int textLength) {
    // Only the pointer is kept, so the text must outlive the scan.
    source = text;
    position = 0;
    length = textLength;
    return true;
}
