#pragma once

#include "HtmlToMarkup.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ulklibrary {

// Where a link of a block leads: a page, and a place on it named by a
// <TARGET> (empty for the page's start). page -1 shows the link as text.
struct LinkTarget {
    int page = -1;
    std::string name;
};

// A <TARGET> to write in a block: where it lands in the block's text.
struct PlaceName {
    std::size_t at = 0;
    std::string name;
};

// The page markup of a paragraph, heading, table row or code block: the
// styles of the text as reader tags, placed only where the reader's spacing
// rules keep the text as it is (at the start of a word; a blank that ends a
// style stands after its closing tags, so that the reader may break there),
// the text cut into pieces of at most 511 characters by a tag the reader
// ignores, '\n' a <BR>, a row's cells as <TD> and <TH>, a code block inside
// <PRE>, the places as <TARGET>s at their word's start, a "<" that would
// open a tag written as U+2039 (0x8B of the code page, as it always was;
// the element of code holding one marked lt), and one blank at the end so
// that no blank is carried into the next paragraph.
std::string StyledMarkup(const TextBlock& block, std::size_t from, std::size_t to,
                         const std::vector<LinkTarget>& links,
                         const std::vector<PlaceName>& places = {});

} // namespace ulklibrary
