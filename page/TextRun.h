#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Style bits of a run.
enum RunFlags : unsigned int {
    RUN_BOLD = 0x0002,
    RUN_ITALIC = 0x0004,
    RUN_H1 = 0x0010,
    RUN_H2 = 0x0020,
    RUN_H3 = 0x0040,
    RUN_PARAGRAPH = 0x1000, // the run starts a new paragraph
    RUN_LINK = 0x2000,      // the run lies inside an anchor
    RUN_OWNS_LINK = 0x4000, // the first run of an anchor, which owns the link text
    // Set by the layout elements, which old readers ignore: they change how
    // a run looks, never its text (see RunBuilder).
    RUN_CODE = 0x0100,          // inside PRE or CODE: the monospaced face
    RUN_SUP = 0x0200,           // inside SUP: raised, smaller
    RUN_LESS_STANDIN = 0x0400,  // inside PRE lt or CODE lt: U+2039 shows as "<"
    RUN_LINE_BREAK = 0x8000,    // the run starts a new line of its paragraph (BR)
    RUN_LIST_ITEM = 0x10000,    // the run starts a list item (LI)
    RUN_IN_TABLE = 0x20000,     // the run lies inside a TABLE
    RUN_TABLE_ROW = 0x40000,    // the run starts a table row (TR)
    RUN_TABLE_CELL = 0x80000,   // the run starts a table cell (TD, TH)
    RUN_TABLE_HEADER = 0x100000 // the run lies in a header cell (TH)
};

// The bits that today's run builder sets; the layout elements leave them
// as they would be without those elements.
constexpr unsigned int RUN_MARKUP_FLAGS =
    RUN_BOLD | RUN_ITALIC | RUN_H1 | RUN_H2 | RUN_H3 | RUN_PARAGRAPH | RUN_LINK | RUN_OWNS_LINK;

// The bits that choose a run's font; runs that agree on them measure alike.
constexpr unsigned int RUN_FONT_FLAGS =
    RUN_BOLD | RUN_ITALIC | RUN_H1 | RUN_H2 | RUN_H3 | RUN_LINK | RUN_CODE | RUN_SUP;

// Pixels: the indent of each level of list nesting, and the deepest level
// that still indents (a page nesting deeper keeps its lines on the page).
constexpr int LIST_INDENT_STEP = 30;
constexpr int MAX_INDENT_LEVEL = 8;

// A piece of page text in one style.
struct TextRun {
    // UTF-8, valid; not NUL-terminated. Held by the page, like the widths,
    // so that a page's runs cost no allocation each.
    std::string_view text;
    // Pixels, one per character (code point), filled when the page is
    // measured.
    std::span<const int> charWidths;
    // The byte of text at which each character starts; empty when every
    // character is one byte, so that an index is its byte.
    std::span<const std::uint32_t> characterStarts;
    // Pixels: the height of the run's font.
    int height = 0;
    // Number of characters (code points), at least 1; every index into the
    // run and every offset into the page counts them.
    int length = 0;
    // Pixels: the sum of charWidths, or -1 when a width is negative (then
    // only fitting character by character places the run).
    int width = 0;
    unsigned int flags = 0;
    // Measured and drawn whole by the platform's text layout (see
    // TextMeasurer::MeasureShaped): a cluster's width lies on its first
    // character, its other characters are 0 wide.
    bool shaped = false;
    // The direction of the run's first letter: +1 left to right, -1 right
    // to left, 0 none (the run then goes the way of its paragraph).
    signed char direction = 0;
    // The anchor's attribute text for runs inside an anchor, else null. All
    // runs of one anchor point at the text that the first of them owns.
    const std::string* link = nullptr;
    std::unique_ptr<std::string> ownedLink;
    // Levels of UL and OL round the run (0 outside any list).
    int listLevel = 0;
    // The line breaks (BR) and cells started before the run; see MarkupRun.
    int lineBreaks = 0;
    int cellStarts = 0;
};
