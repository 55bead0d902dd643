#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The URLs of the library server's commands: "/ULKLibrary.dll?" command "?"
// then name=value pairs joined by "&". Every text value is percent-encoded
// for the query, so no value can add a pair, end the query or break the
// request line.

// Login fields (user name, password): the login check already put "+" for
// each blank, which is the query's encoded blank, so "+" stays "+".
std::string EscapeLoginField(std::string_view field);
// Any other text (a search text, an index word): a typed "+" becomes %2B.
std::string EscapeQueryText(std::string_view text);

// The value of the "X-Text" header of a POST: the text's length in bytes, a
// comma, and the text with "%" and every byte outside 0x21..0x7E (blanks and
// line breaks included) percent-encoded, so the header is always one line
// and the server gets the text back byte for byte.
std::string FormatXTextValue(std::string_view text);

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
