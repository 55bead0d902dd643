#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ulklibrary {

// Text of an imported book as the library keeps it: UTF-8 with every
// script's characters as the book wrote them (combining accents and joiners
// too, which scripts need). Only what no reader should meet is dropped:
// control characters other than whitespace and byte order marks. Nothing
// else is normalised, since stored offsets count the characters kept. A
// malformed byte (a file name, say) becomes U+FFFD.
std::string KeptText(std::string_view utf8);

// As KeptText, then every run of whitespace one blank, none at either end:
// a title, a caption, a contents entry.
std::string KeptLine(std::string_view utf8);

// At most maxCharacters characters of text (code points), never a cut
// character.
std::string CutToCharacters(std::string_view text, std::size_t maxCharacters);

} // namespace ulklibrary
