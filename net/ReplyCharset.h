#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the library writes its texts, as the reader learns it from the labels
// of its replies. A server that labels its replies "charset=utf-8" answered
// the reader's Accept-Charset; one that labels them windows-1252, or not at
// all, is an older server that speaks only the code page.
enum class ServerCharset : std::uint8_t {
    Unknown = 0, // no text reply came on the connection yet
    Utf8 = 1,
    Windows1252 = 2,
};

// The charset a reply's Content-Type value names: Utf8 for a "charset=utf-8"
// parameter (any case, quoted or not), Windows1252 for any other or none.
ServerCharset CharsetOfContentType(std::string_view contentType);

// False for a reply that carries no text (an image): its label says nothing
// of how the server writes its texts. A reply without a Content-Type is an
// older server's text reply.
bool LabelTellsCharset(std::string_view contentType);

// A text reply as UTF-8, valid whatever the server sent: a UTF-8 reply with
// each malformed byte made U+FFFD, a Windows-1252 one with each byte its own
// character. A cut UTF-8 reply first loses the start of a character the cut
// left without its last bytes, so it never ends in a broken character.
std::string ReplyTextAsUtf8(std::string_view bytes, ServerCharset charset, bool cut);
