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
    int link = -1;
    bool operator==(const TextStyle&) const = default;
};

// One paragraph or heading of a document, or the place of a picture.
struct TextBlock {
    int level = 0;    // 0 a paragraph, 1 to 3 a heading
    int picture = -1; // the index in HtmlDocument::images of the picture standing here
    // UTF-8 (ImportedText), whitespace collapsed to single blanks, none at either end.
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
    std::vector<ResolvedHref> links;            // targets inside the book
    std::vector<DocumentImage> images;
    std::vector<std::string> warnings;
};

// Reads an HTML or XHTML document (UTF-8, or UTF-16 with a byte order mark):
// paragraphs from p, div, li, blockquote, pre lines, br and table rows;
// headings from h1 to h6 (deeper than three as three); bold from b and
// strong, italic from i and em; links that stay inside the book; images
// with their alt text or figure caption, SVG drawings among them (an inline
// <svg> kept as SVG text, its caption from the figure or its title). A
// document the parser would not read whole (ParseHtml), or an element whose
// content is skipped (a script, a label, a noscript, SVG...) holding
// paragraphs or headings, throws ImportError naming path.
HtmlDocument ConvertHtml(const std::string& path, std::string_view bytes);

} // namespace ulklibrary
