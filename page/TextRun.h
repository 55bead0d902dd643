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
};

// The bits that choose a run's font; runs that agree on them measure alike.
constexpr unsigned int RUN_FONT_FLAGS = RUN_BOLD | RUN_ITALIC | RUN_H1 | RUN_H2 | RUN_H3 | RUN_LINK;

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
};
