#pragma once

#include "BookSource.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// How a stretch of text looks. link indexes HtmlDocument::links; -1 is none.
struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool code = false; // inline code
    bool sup = false;  // raised: a note reference
    int link = -1;
    bool operator==(const TextStyle&) const = default;
};

// A list a block stands in; id tells two lists of a document apart.
struct ListLevel {
    int id = 0;
    bool ordered = false;
    bool operator==(const ListLevel&) const = default;
};

// One paragraph or heading of a document, a table row, or the place of a
// picture.
struct TextBlock {
    int level = 0;    // 0 a paragraph, 1 to 3 a heading
    int picture = -1; // the index in HtmlDocument::images of the picture standing here
    // A code block: lines parted by '\n', the blanks a line must keep
    // (indentation, runs of them) as U+00A0.
    bool codeBlock = false;
    // The first paragraph of a list item: text starts with its marker
    // ("\u2022 ", "3. ") up to and including the first blank.
    bool listItem = false;
    std::vector<ListLevel> lists; // the lists the block stands in, outermost first
    int table = -1;               // the table (numbered per document) of which the block is a row
    // A row's cells: where each begins in text, in order; every cell's text
    // ends in a blank.
    struct Cell {
        std::size_t at = 0;
        bool header = false;
    };
    std::vector<Cell> cells;
    // UTF-8 (ImportedText), whitespace collapsed to single blanks, none at
    // either end (but the blank of a row's last cell with text, when empty
    // cells follow it); '\n' a line break (of a code block or a table cell).
    std::string text;
    // Where each style begins in text, in order; the first begins at 0.
    struct StyleChange {
        std::size_t at = 0;
        TextStyle style;
    };
    std::vector<StyleChange> styles;
};

struct DocumentImage {
    std::string path;    // inside the book
    std::string caption; // UTF-8, may be empty
    std::string svg;     // an inline drawing's SVG text; path then only names it
};

// An HTML document read as a sequence of blocks.
struct HtmlDocument {
    std::string path;
    std::string title;  // of the head, UTF-8
    std::string author; // of a <meta name=author>, UTF-8
    std::vector<TextBlock> blocks;
    std::map<std::string, std::size_t> anchors; // element id -> the block it lands in
    // Element id -> the byte of its block's text where it lands (at a word's
    // start, or 0).
    std::map<std::string, std::size_t> anchorAt;
    std::vector<ResolvedHref> links; // targets inside the book
    std::vector<DocumentImage> images;
    std::vector<std::string> warnings;
};

// Reads an HTML or XHTML document (UTF-8, or UTF-16 with a byte order mark):
// paragraphs from p, div, blockquote and br; list items with their marker
// and the lists they stand in; code blocks from pre; table rows of cells;
// headings from h1 to h6 (deeper than three as three); bold from b and
// strong, italic from i and em, inline code from code, kbd, samp and tt;
// links that stay inside the book, note references raised and their notes
// linked back; images with their alt text or figure caption (shown once,
// with the picture), SVG drawings among them (an inline <svg> kept as SVG
// text, its caption from the figure or its title). A
// document the parser would not read whole (ParseHtml), or an element whose
// content is skipped (a script, a label, a noscript, SVG...) holding
// paragraphs or headings, throws ImportError naming path.
HtmlDocument ConvertHtml(const std::string& path, std::string_view bytes);

} // namespace ulklibrary
