#pragma once

#include "ReplyCharset.h"

#include <cstdint>
#include <string>
#include <string_view>

// The URLs of the library server's commands: "/ULKLibrary.dll?" command "?"
// then name=value pairs joined by "&". Every text value is percent-encoded
// for the query, so no value can add a pair, end the query or break the
// request line.
//
// Every text a caller gives is UTF-8 and its URL carries it as
// percent-encoded UTF-8 (a malformed byte as U+FFFD). The request layer
// turns the text arguments into Windows-1252 itself for a server that
// speaks only that (UrlForWindows1252Server), so callers never look at the
// server's charset.

// Login fields (user name, password): the login check already put "+" for
// each blank, which is the query's encoded blank, so "+" stays "+".
std::string EscapeLoginField(std::string_view field);
// Any other text (a search text, an index word): a typed "+" becomes %2B.
std::string EscapeQueryText(std::string_view text);

// The value of the "X-Text" header of a POST of UTF-8 text, as it travels to
// a server of that charset: UTF-8 (a malformed byte as U+FFFD) for a UTF-8
// server (and one not known yet), Windows-1252 (FromUtf8Exact, "?" for a
// character the code page lacks) for a Windows-1252 one; see FormatXTextBytes.
std::string FormatXTextValue(std::string_view text, ServerCharset charset = ServerCharset::Utf8);
// The header value for bytes as they are: their count, a comma, and the
// bytes with "%" and every byte outside 0x21..0x7E (blanks and line breaks
// included) percent-encoded, so the header is always one line and the
// server gets the bytes back exactly.
std::string FormatXTextBytes(std::string_view bytes);

// A URL formatted here as it travels to a Windows-1252 server: its text
// arguments (UserName, Password, Text) made Windows-1252 with FromUtf8Exact,
// one "?" for each character the code page lacks; the rest unchanged.
std::string UrlForWindows1252Server(std::string_view url);
// True when a text argument of the URL holds a character outside ASCII,
// which a server of the other charset would read as some other text.
bool UrlHasNonAsciiText(std::string_view url);

std::string FormatConnectUrl(std::string_view userName, std::string_view password);
std::string FormatGetContentsUrl(std::int32_t book);
std::string FormatGetPageUrl(std::int32_t book, std::int32_t page);
std::string FormatGetHighlightedTextUrl(std::string_view userName, std::string_view password,
                                        std::int32_t book, std::int32_t page);
std::string FormatSetHighlightedTextUrl(std::string_view userName, std::string_view password,
                                        std::int32_t book, std::int32_t page);
std::string FormatFindUrl(std::int32_t book, std::int32_t page, std::string_view text,
                          std::int32_t range, std::int32_t matchCase, std::int32_t wholeWord);
std::string FormatGetIndexWordUrl(std::int32_t book, std::string_view text);
std::string FormatGetNoteUrl(std::string_view userName, std::string_view password,
                             std::int32_t book, std::int32_t page, std::int32_t index);
std::string FormatAddNoteUrl(std::string_view userName, std::string_view password,
                             std::int32_t book, std::int32_t page, std::int32_t index);
std::string FormatReplaceNoteUrl(std::string_view userName, std::string_view password,
                                 std::int32_t book, std::int32_t page, std::int32_t index);
std::string FormatDeleteNoteUrl(std::string_view userName, std::string_view password,
                                std::int32_t book, std::int32_t page, std::int32_t index);
std::string FormatGetPictureHeadersUrl(std::string_view userName, std::string_view password,
                                       std::int32_t book, std::int32_t page);
std::string FormatGetSmallPictureUrl(std::int32_t book, std::int32_t page, std::int32_t index);
std::string FormatGetLargePictureUrl(std::int32_t book, std::int32_t page, std::int32_t index);
