#pragma once

#include <cstddef>
#include <string>

// A page of mixed markup of about the given size: paragraphs of plain, bold
// and italic words, links and three levels of headings, with the odd
// Windows-1252 character. The same size always gives the same page.
std::string MakeSampleMarkup(std::size_t bytes);
