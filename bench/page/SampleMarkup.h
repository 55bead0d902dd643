#pragma once

#include <cstddef>
#include <string>

// A page of mixed markup of about the given size: paragraphs of plain, bold
// and italic words, links and three levels of headings, with the odd
// character beyond ASCII, in UTF-8. The same size always gives the same page:
// the characters of the Windows-1252 page of that size, a little more bytes.
std::string MakeSampleMarkup(std::size_t bytes);

// Pages of the same make in Russian (Cyrillic words and blanks) and in
// Japanese (no blanks: lines break between characters), UTF-8, of about the
// given size in bytes.
std::string MakeRussianMarkup(std::size_t bytes);
std::string MakeJapaneseMarkup(std::size_t bytes);
