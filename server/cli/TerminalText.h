#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// A text for one line of the terminal: every control character (C0 but tab,
// and DEL) written as \xHH, so that a name, title, highlight or error
// message taken from a book or a user can neither move the cursor, retitle
// the window or ring the bell of whoever runs the command, nor start a line
// of output of its own.
std::string TerminalText(std::string_view text);

} // namespace ulklibrary
