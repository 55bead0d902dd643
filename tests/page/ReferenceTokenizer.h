#pragma once

// The table-driven tokenizer as it was first written: one table lookup per
// character, straight from the state table. Kept as the reference that the
// faster page tokenizer must match token for token.
#include "page/CHTMLTokenizer.h"

#include <string>
#include <string_view>

class ReferenceTokenizer {
public:
    ReferenceTokenizer() { Reset(); }

    void Reset();
    // The text is not owned and need not be NUL-terminated; it must stay
    // valid while tokens are read. Cannot fail.
    bool SetInput(const char* text, unsigned int length);
    // Fills out and returns its kind; keeps returning TokenEnd at the end.
    // out.length is the number of characters in the buffer.
    int NextToken(HTMLToken& out);

private:
    // Read characters are 0..255, never sign-extended, so that the byte 0xFF
    // cannot be mistaken for the end of the input.
    static constexpr int EndOfInput = -1;

    int ReadCharacter();
    void BackUp(unsigned int count);
    void Append(int character);
    void TerminateBuffer() { buffer[bufferLength] = '\0'; }
    int ClassifyOpenTag() const;
    int ClassifyEndTag() const;

    const char* source;
    unsigned int position;
    unsigned int length;
    char buffer[MAX_TOKEN_BYTES + 1];
    int bufferLength; // bytes, 0 to MAX_TOKEN_BYTES
    int characters;   // the code points those bytes make
    bool capped;      // a byte of this token was dropped
    // Whether the "<" that a text token may have to give back was really
    // stored, or dropped because the buffer was full.
    bool lessStored;
};

// Tokenizes markup with both tokenizers; empty when every token agrees in
// kind and text (all characters of the buffer, NULs included), else a
// description of the first difference.
std::string CompareWithReference(std::string_view markup);
