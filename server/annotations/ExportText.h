#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// The texts of an export (UTF-8: notes, highlights, captions, titles) made
// safe for where they go. An export is read on a terminal and by Markdown
// and JSON readers, and the texts are whatever readers typed and books held:
// no control character may reach the terminal, and no text may change the
// structure around it. Bytes that are not UTF-8 become U+FFFD.

// A text for people, each of its lines a line of a Markdown quote ("> ",
// the line, a line feed): CR LF and a lone CR end a line, vertical tab and
// form feed are blanks, tab stays, and every other control character (C0,
// DEL, C1) becomes U+FFFD. Characters Markdown or HTML would read as
// structure are escaped with a backslash: \ ` * _ [ ] < > & # | ~ anywhere,
// and - + = and a number's "." or ")" at the start of a line.
std::string MarkdownQuote(std::string_view text);

// The same, for a text that stands within a line (a heading, a caption):
// line breaks become blanks.
std::string MarkdownInline(std::string_view text);

// A JSON string, quotes included: the text exactly, every control character
// (C0, DEL, C1) escaped as \uXXXX (\n, \r and \t as such), and U+2028 and
// U+2029, which some readers of JSON take for line ends, escaped as well.
std::string JsonString(std::string_view text);

} // namespace ulklibrary
