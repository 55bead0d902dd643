#pragma once

#include <string>
#include <string_view>

// Book text, notes and replies are 8-bit Windows-1252. These helpers give
// the server one notion of letters and case for Find and the index.
namespace ulklibrary::windows1252 {

// The lower-case form of a byte: ASCII and the Latin letters of the code page.
char FoldCase(char byte);
std::string FoldCase(std::string_view text);

// Letters (any case), digits and "_": the bytes a whole word is made of.
bool IsWordByte(char byte);

// Tab, line feed, vertical tab, form feed, carriage return and blank.
bool IsWhitespace(char byte);

// For the trigram index, which reads UTF-8. Bytes the code page leaves
// undefined become U+FFFD.
std::string ToUtf8(std::string_view text);

bool IsAscii(std::string_view text);

} // namespace ulklibrary::windows1252
