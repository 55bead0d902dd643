#pragma once

#include <QString>
#include <string>
#include <string_view>

// Texts travel to and from the library as 8-bit Windows-1252.
QString FromLibraryText(std::string_view bytes);
// A character the code page has no byte for becomes "?".
std::string ToLibraryText(const QString& text);
