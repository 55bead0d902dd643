#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace windows1252 {

// What converting a text lost.
struct ConversionLoss {
    std::size_t unmappable = 0; // characters without any form in the code page, now "?"
    std::size_t malformed = 0;  // byte sequences that were not UTF-8, now "?"
};

// UTF-8 text in the code page. Characters it holds are kept; others become
// their closest form (a letter without its accent, "-" for the many dashes
// and hyphens it lacks, "fi" for the ligature, a blank for the typographic
// spaces) or "?". Invisible marks (zero-width spaces and joiners, soft
// hyphens, byte order marks, combining accents) and control characters other
// than whitespace are dropped.
std::string FromUtf8(std::string_view utf8, ConversionLoss* loss = nullptr);

// As FromUtf8, then every whitespace run made one blank, none at either end:
// a title, a caption, a contents entry.
std::string FromUtf8Line(std::string_view utf8, ConversionLoss* loss = nullptr);

// The byte sequences of utf8 that are well-formed UTF-8 end here; npos when
// all of it is.
std::size_t FirstMalformedUtf8(std::string_view utf8);

} // namespace windows1252
