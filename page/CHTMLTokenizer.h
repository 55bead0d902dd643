#pragma once

// Splits page markup into text runs and recognised tags. Pure C++ with no
// dependencies, so the library server reads markup exactly as the reader does.
//
// Works on 8-bit characters; decodes no character references and knows no
// comments or quoting inside tags.

constexpr int MAX_TOKEN_TEXT = 512;

// Token kinds; the values are part of the interface (the run builder and the
// server switch on them).
enum HTMLTokenKind : int {
    TokenEnd = 0,
    TokenText = 1,
    TokenUnknownTag = 3,
    TokenBold = 4,
    TokenItalic = 5,
    TokenParagraph = 7,
    TokenAnchor = 8,
    TokenH1 = 10,
    TokenH2 = 11,
    TokenH3 = 12,
    TokenH4 = 13,
    TokenH5 = 14,
    TokenH6 = 15,
    TokenUnknownEndTag = 101,
    TokenEndBold = 102,
    TokenEndItalic = 103,
    TokenEndParagraph = 105,
    TokenEndAnchor = 106,
    TokenEndH1 = 110,
    TokenEndH2 = 111,
    TokenEndH3 = 112,
    TokenEndH4 = 113,
    TokenEndH5 = 114,
    TokenEndH6 = 115,
};

struct HTMLToken {
    int kind = TokenEnd;
    // Points into the tokenizer's buffer: valid until the next NextToken call.
    // Text tokens hold the collapsed text; tags hold "<name attributes" or
    // "</name" without the closing ">". Undefined for TokenEnd.
    const char* text = nullptr;
};

class CHTMLTokenizer {
public:
    CHTMLTokenizer() { Reset(); }

    void Reset();
    // The text is not owned and need not be NUL-terminated; it must stay
    // valid while tokens are read. Cannot fail.
    bool SetInput(const char* text, unsigned int length);
    // Fills out and returns its kind; keeps returning TokenEnd at the end.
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
    char buffer[MAX_TOKEN_TEXT + 1];
    int bufferLength; // 0 to MAX_TOKEN_TEXT
    // Whether the "<" that a text token may have to give back was really
    // stored, or dropped because the buffer was full.
    bool lessStored;
};
