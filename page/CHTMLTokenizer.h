#pragma once

// Splits page markup into text runs and recognised tags. Pure C++ with no
// dependencies, so the library server reads markup exactly as the reader does.
//
// Reads UTF-8: the bytes it looks at (whitespace, "<", ">", "/") are ASCII,
// which never occur inside a longer sequence, and it counts characters as
// code points. Decodes no character references and knows no comments or
// quoting inside tags.

// Characters (code points) a token keeps, and the bytes that many may take.
constexpr int MAX_TOKEN_TEXT = 512;
constexpr int MAX_TOKEN_BYTES = MAX_TOKEN_TEXT * 4;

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
    // Layout elements that old readers do not know and so ignore: they may
    // change how text looks, never what it counts.
    TokenLineBreak = 16,
    TokenPre = 17,
    TokenCode = 18,
    TokenSup = 19,
    TokenUnorderedList = 20,
    TokenOrderedList = 21,
    TokenListItem = 22,
    TokenTable = 23,
    TokenTableRow = 24,
    TokenTableCell = 25,
    TokenTableHeader = 26,
    TokenTarget = 27,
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
    TokenEndLineBreak = 116,
    TokenEndPre = 117,
    TokenEndCode = 118,
    TokenEndSup = 119,
    TokenEndUnorderedList = 120,
    TokenEndOrderedList = 121,
    TokenEndListItem = 122,
    TokenEndTable = 123,
    TokenEndTableRow = 124,
    TokenEndTableCell = 125,
    TokenEndTableHeader = 126,
    TokenEndTarget = 127,
};

struct HTMLToken {
    int kind = TokenEnd;
    // Points into the tokenizer's buffer: valid until the next NextToken call.
    // Text tokens hold the collapsed text; tags hold "<name attributes" or
    // "</name" without the closing ">". NUL-terminated; undefined for TokenEnd.
    const char* text = nullptr;
    // Bytes in text, NULs from the page included.
    int length = 0;
    // Of a text token: the characters (code points) those bytes make.
    int characters = 0;
};

// Gives exactly the tokens of the tokenizer's state table (whitespace
// before a token skipped, whitespace runs in text collapsed to their first
// character, a "<" that starts no tag kept as text, a tag cut off by the end
// dropped, at most MAX_TOKEN_TEXT characters of a token kept) without
// stepping through it byte by byte: text is copied 16 bytes at a time up to
// the next "<" or second whitespace character, a tag is found with one
// search for its ">", and NextToken is inline so that the caller's loop
// keeps the reading position in registers.
class CHTMLTokenizer {
public:
    CHTMLTokenizer() { Reset(); }

    void Reset();
    // The text is not owned and need not be NUL-terminated; it must stay
    // valid while tokens are read. Cannot fail.
    bool SetInput(const char* text, unsigned int length);
    // Fills out and returns its kind; keeps returning TokenEnd at the end.
    [[gnu::always_inline]] inline int NextToken(HTMLToken& out);

private:
    // Room beyond the token's text, so that a whole span of 16 bytes can be
    // stored at once and only the part that belongs to the token counted.
    static constexpr int SpanSlack = 16;

    const char* source;
    unsigned int position;
    unsigned int length;
    char buffer[MAX_TOKEN_BYTES + 1 + SpanSlack];
    int bufferLength; // bytes, 0 to MAX_TOKEN_BYTES
};

#include "CHTMLTokenizerScan.h"
