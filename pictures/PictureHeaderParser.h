#pragma once

#include "PictureHeader.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Reading a GetPictureHeaders reply: one picture per line, fields separated
// by commas, where a run of commas is one separator.

// The lines of a reply, without their line feeds. The list ends at the end
// of the text, at an empty line (a line feed followed by a carriage return
// or another line feed), and a last line without a line feed is not read.
// A reply of 2 bytes or less holds no lines.
std::vector<std::string_view> PictureHeaderLines(std::string_view reply);

// The first maxLines lines of a reply, and how many lines the whole list
// holds (the same ends apply), for a reader that keeps only so many. Every
// line of the library's list ends with a line feed: a text that ends inside
// a line was cut short (at the reply's limit), and the list may have been
// longer than listed.
struct PictureHeaderList {
    std::vector<std::string_view> lines;
    std::size_t listed = 0;
    bool cut = false;
};
PictureHeaderList PictureHeaderLines(std::string_view reply, std::size_t maxLines);

// Fills fields 1 to 9 of header from one line; false when a field is
// missing (header may then be partly filled).
bool ParsePictureHeader(std::string_view line, PictureHeader& header);

// The type code of field 2: exact, case-sensitive names; 0 for others.
std::int32_t PictureTypeOf(std::string_view field);

// Leading blanks, an optional sign, digits; whatever follows stops the
// number, and no digit gives 0. Values beyond 32 bits are clamped.
std::int32_t LenientInteger(std::string_view field);
