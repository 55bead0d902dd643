#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// A UTF-8 text for one line of the terminal: letters of every script pass,
// but every control character (C0 but tab, DEL, C1) is written as \xHH (C1
// as \uHHHH), so that a name, title, highlight or error message taken from a
// book or a user can neither move the cursor, retitle the window or ring the
// bell of whoever runs the command, nor start a line of output of its own.
// The bidirectional overrides and isolates (U+202A to U+202E, U+2066 to
// U+2069), which could make a line read as another, show as \uHHHH too, and
// a byte that is not UTF-8 as \xHH.
std::string TerminalText(std::string_view text);

} // namespace ulklibrary
