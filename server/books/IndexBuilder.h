#pragma once

#include "BookModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// The chapter label of an index row: the title of the chapter holding the
// page (see Chapters.h), or empty.
std::string ChapterLabel(const std::vector<ContentsEntry>& contents, int page);

// An index made from the text of a book that brings none: every whole word
// of three bytes or more that is not a number, matched without regard to
// case, one row per page it occurs on (its first occurrence there), at most
// limits::kMaxIndexRowsPerWord rows per word, with a short context around
// the word. Rows come in page order.
std::vector<IndexRow> BuildIndex(const std::vector<std::string>& pageMarkup,
                                 const std::vector<ContentsEntry>& contents);

// A little of visibleText around [start, start + length): about
// 30 bytes on each side, cut at blanks, with "..." where it was cut.
std::string ContextAround(std::string_view visibleText, std::size_t start, std::size_t length);

} // namespace ulklibrary
