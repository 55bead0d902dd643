/*
 * Builds the paths and queries of the server's commands, and recodes finished ones for a server
 * that reads Windows-1252. A URL has the form path, "?", command, "?", then name=value pairs
 * joined by "&"; numbers go in as decimals and typed text is made valid UTF-8 and percent-encoded,
 * so the result is the printable ASCII without blanks that HttpRequest::Open demands. Recoding
 * walks the pairs of such a URL, decodes only the login and Text values, converts them and escapes
 * them again. A second, length-prefixed form carries text outside the query. Nothing here keeps
 * changeable state between calls.
 */
#include "LibraryUrls.h"

#include "text/Utf8.h"
#include "text/Windows1252.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The byte must be unsigned: the shift then gives an index from 0 to 15. Byte 0xE9 splits into 14
// and 9 and becomes "%E9".
void AppendPercentEncoded(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0f];
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A value's bytes as they travel: each one outside the unreserved set
// percent-encoded. The value's characters are what the caller gave; a
// malformed byte of UTF-8 travels as U+FFFD, so a UTF-8 server always
// reads valid text.
std::string EscapeBytes(std::string_view value, bool keepPlus) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (IsUnreserved(c) || (keepPlus && c == '+')) {
            out += static_cast<char>(c);
        } else {
            AppendPercentEncoded(out, c);
        }
    }
    return out;
}

// Sanitizing happens here and not in EscapeBytes, because UrlForWindows1252Server hands
// EscapeBytes single-byte text that is not UTF-8 and must pass unchanged.
std::string Escape(std::string_view value, bool keepPlus) {
    return EscapeBytes(utf8::Sanitized(value), keepPlus);
}

// The value of one hex digit in either case, or -1 for any other character, which PercentDecoded
// takes as "not an escape".
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// "%XX" back to its byte; everything else ("+" too) stays as it is.
std::string PercentDecoded(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        // A "%" without two hex digits after it, as in "%4" at the end, is kept as a plain
        // character.
        if (value[at] == '%' && at + 2 < value.size() && HexValue(value[at + 1]) >= 0 &&
            HexValue(value[at + 2]) >= 0) {
            out += static_cast<char>(HexValue(value[at + 1]) * 16 + HexValue(value[at + 2]));
            // Together with the loop's own step this skips the whole escape, so decoded bytes are
            // not decoded again: "%2541" gives "%41", not "A".
            at += 2;
        } else {
            out += value[at];
        }
    }
    return out;
}

// The arguments that carry typed text; all others are numbers.
constexpr std::string_view kTextArgument = "Text";

// These names must match the ones Login writes, letter for letter; a value under another name
// would stay in UTF-8 when the URL is recoded.
bool IsLoginArgument(std::string_view name) {
    return name == "UserName" || name == "Password";
}

// Calls visit(name, value) for each name=value pair of the URL's query (after
// the command) and puts what it returns in the value's place.
template <typename Visit> std::string RewriteArguments(std::string_view url, Visit visit) {
    const std::size_t command = url.find('?');
    const std::size_t query =
        command == std::string_view::npos ? command : url.find('?', command + 1);
    // Without a second "?" there are no arguments: the URL comes back unchanged and visit is never
    // called.
    if (query == std::string_view::npos) {
        return std::string(url);
    }
    std::string out(url.substr(0, query + 1));
    std::size_t from = query + 1;
    // Equality is allowed so that an empty last pair, after a closing "&" or an empty query, is
    // handled like the others; find and substr accept a position equal to the size.
    while (from <= url.size()) {
        std::size_t end = url.find('&', from);
        if (end == std::string_view::npos) {
            end = url.size();
        }
        const std::string_view pair = url.substr(from, end - from);
        // Splits at the first "=", so a later one belongs to the value. A pair without "=" is
        // copied and not visited.
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            out += pair;
        } else {
            out += pair.substr(0, equals + 1);
            out += visit(pair.substr(0, equals), pair.substr(equals + 1));
        }
        if (end == url.size()) {
            break;
        }
        out += '&';
        from = end + 1;
    }
    return out;
}

// The closing "?" is the one RewriteArguments looks for as the start of the arguments.
std::string Command(std::string_view name) {
    return "/ULKLibrary.dll?" + std::string(name) + "?";
}

std::string Number(std::int32_t value) {
    return std::to_string(value);
}

// Escaping turns "&", "=" and "?" in a name or password into %XX, so they cannot end a value or
// start a new argument: "a&b" travels as "a%26b".
std::string Login(std::string_view userName, std::string_view password) {
    return "UserName=" + EscapeLoginField(userName) + "&Password=" + EscapeLoginField(password);
}

std::string BookPage(std::int32_t book, std::int32_t page) {
    return "Book=" + Number(book) + "&Page=" + Number(page);
}

std::string NoteUrl(std::string_view command, std::string_view userName, std::string_view password,
                    std::int32_t book, std::int32_t page, std::int32_t index) {
    return Command(command) + Login(userName, password) + "&" + BookPage(book, page) +
           "&Index=" + Number(index);
}

} // namespace

// Leaves "+" as it is, unlike EscapeQueryText, which sends it as "%2B".
std::string EscapeLoginField(std::string_view field) {
    return Escape(field, true);
}

std::string EscapeQueryText(std::string_view text) {
    return Escape(text, false);
}

std::string UrlForWindows1252Server(std::string_view url) {
    return RewriteArguments(url, [](std::string_view name, std::string_view value) {
        const bool login = IsLoginArgument(name);
        if (!login && name != kTextArgument) {
            return std::string(value);
        }
        // "é" arrives as "%C3%A9", decodes to two bytes, converts to the single byte 0xE9 and
        // leaves as "%E9". Passing login as keepPlus gives "+" the same form it had when the URL
        // was built.
        return EscapeBytes(windows1252::FromUtf8Exact(PercentDecoded(value)), login);
    });
}

// Uses RewriteArguments only to visit the pairs; the rebuilt URL is dropped. Values are decoded
// first, since in escaped form every one of them would look like ASCII.
bool UrlHasNonAsciiText(std::string_view url) {
    bool nonAscii = false;
    RewriteArguments(url, [&nonAscii](std::string_view name, std::string_view value) {
        if (IsLoginArgument(name) || name == kTextArgument) {
            nonAscii = nonAscii || !windows1252::IsAscii(PercentDecoded(value));
        }
        return std::string(value);
    });
    return nonAscii;
}

// Converts before counting, so the length is that of the bytes in the server's charset: "é" gives
// "1,%E9" for Windows-1252 and "2,%C3%A9" for UTF-8.
std::string FormatXTextValue(std::string_view text, ServerCharset charset) {
    return FormatXTextBytes(charset == ServerCharset::Windows1252 ? windows1252::FromUtf8Exact(text)
                                                                  : utf8::Sanitized(text));
}

// The number before the first comma counts the bytes before encoding, not the characters sent: "a
// b%" becomes "4,a%20b%25", and empty text "0,". Blanks, control characters, "%" and bytes from
// 0x7F up are encoded, so a line break never appears raw.
std::string FormatXTextBytes(std::string_view text) {
    std::string out = std::to_string(text.size()) + ",";
    out.reserve(out.size() + text.size());
    for (unsigned char c : text) {
        if (c >= 0x21 && c <= 0x7e && c != '%') {
            out += static_cast<char>(c);
        } else {
            AppendPercentEncoded(out, c);
        }
    }
    return out;
}

std::string FormatConnectUrl(std::string_view userName, std::string_view password) {
    return Command("Connect") + Login(userName, password);
}

std::string FormatGetContentsUrl(std::int32_t book) {
    return Command("GetContents") + "Book=" + Number(book);
}

std::string FormatGetPageUrl(std::int32_t book, std::int32_t page) {
    return Command("GetPage") + BookPage(book, page);
}

std::string FormatGetHighlightedTextUrl(std::string_view userName, std::string_view password,
                                        std::int32_t book, std::int32_t page) {
    return Command("GetHighlightedText") + Login(userName, password) + "&" + BookPage(book, page);
}

std::string FormatSetHighlightedTextUrl(std::string_view userName, std::string_view password,
                                        std::int32_t book, std::int32_t page) {
    return Command("SetHighlightedText") + Login(userName, password) + "&" + BookPage(book, page);
}

// Only the text needs escaping; the numbers, the two switches included, are written as given
// without a range check. A search for "C++ & C" travels as "C%2B%2B%20%26%20C".
std::string FormatFindUrl(std::int32_t book, std::int32_t page, std::string_view text,
                          std::int32_t range, std::int32_t matchCase, std::int32_t wholeWord) {
    return Command("Find") + BookPage(book, page) + "&Text=" + EscapeQueryText(text) +
           "&Range=" + Number(range) + "&Case=" + Number(matchCase) + "&Word=" + Number(wholeWord);
}

std::string FormatGetIndexWordUrl(std::int32_t book, std::string_view text) {
    return Command("GetIndexWord") + "Book=" + Number(book) + "&Text=" + EscapeQueryText(text);
}

std::string FormatGetNoteUrl(std::string_view userName, std::string_view password,
                             std::int32_t book, std::int32_t page, std::int32_t index) {
    return NoteUrl("GetNote", userName, password, book, page, index);
}

std::string FormatAddNoteUrl(std::string_view userName, std::string_view password,
                             std::int32_t book, std::int32_t page, std::int32_t index) {
    return NoteUrl("AddNote", userName, password, book, page, index);
}

std::string FormatReplaceNoteUrl(std::string_view userName, std::string_view password,
                                 std::int32_t book, std::int32_t page, std::int32_t index) {
    return NoteUrl("ReplaceNote", userName, password, book, page, index);
}

std::string FormatDeleteNoteUrl(std::string_view userName, std::string_view password,
                                std::int32_t book, std::int32_t page, std::int32_t index) {
    return NoteUrl("DeleteNote", userName, password, book, page, index);
}

// Carries the login, while the two picture URLs below name only book, page and index.
std::string FormatGetPictureHeadersUrl(std::string_view userName, std::string_view password,
                                       std::int32_t book, std::int32_t page) {
    return Command("GetPictureHeaders") + Login(userName, password) + "&" + BookPage(book, page);
}

std::string FormatGetSmallPictureUrl(std::int32_t book, std::int32_t page, std::int32_t index) {
    return Command("GetSmallPicture") + BookPage(book, page) + "&Index=" + Number(index);
}

std::string FormatGetLargePictureUrl(std::int32_t book, std::int32_t page, std::int32_t index) {
    return Command("GetLargePicture") + BookPage(book, page) + "&Index=" + Number(index);
}
