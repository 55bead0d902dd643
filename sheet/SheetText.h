#pragma once

#include <QString>
#include <string>
#include <string_view>

// Texts of the library's replies and of what the pages send: UTF-8 both
// ways (the request layer speaks the library's charset).
QString FromLibraryText(std::string_view bytes);
std::string ToLibraryText(const QString& text);
