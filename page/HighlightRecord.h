#pragma once

#include "TextPosition.h"

#include <string>

// COLORREF layout: 0x00BBGGRR.
using COLORREF = unsigned int;
constexpr COLORREF HIGHLIGHT_YELLOW = 0x0000FFFF;

// One highlight of the page: from start up to, not including, end. The
// offsets are what the library server stores.
struct HighlightRecord {
    TextPosition start;
    TextPosition end;
    int startOffset = 0; // characters from the start of the page
    int endOffset = 0;
    COLORREF colour = HIGHLIGHT_YELLOW;
    std::string text; // the server record's text field; empty for highlights made here
};
