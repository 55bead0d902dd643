/*
 * Builds the path-and-query strings for the library server's commands from a command name, login
 * fields, numbers and free text. The public URL functions start with Command and append name=value
 * pairs; whoever joins two groups of pairs writes the "&" between them. Text passes through Escape
 * on its way into a query, in one of two modes that differ only in how "+" is treated.
 * FormatXTextValue stands apart: it makes a header value and has its own rule for which bytes stay
 * as they are. No state is kept between calls.
 */
#include "LibraryUrls.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes one byte as three characters, high half first: 0x0A becomes %0A and 0xE9 becomes %E9. The
// parameter is unsigned so that the shift gives 0 to 15; a negative value would index before the
// table.
void AppendPercentEncoded(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0f];
}

// The ranges are written out, so the answer does not change with the C locale as that of isalnum
// could.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string Escape(std::string_view value, bool keepPlus) {
    std::string out;
    // A lower bound only: each escaped byte needs two characters more, and the string then grows
    // by itself.
    out.reserve(value.size());
    // Works byte by byte, so a multi-byte character becomes several triplets: the UTF-8 bytes 0xC3
    // 0xA9 give %C3%A9.
    for (unsigned char c : value) {
        if (IsUnreserved(c) || (keepPlus && c == '+')) {
            out += static_cast<char>(c);
        } else {
            AppendPercentEncoded(out, c);
        }
    }
    return out;
}

// The closing "?" takes the place of a separator, so the first pair follows without "&": "GetPage"
// gives "/ULKLibrary.dll?GetPage?".
std::string Command(std::string_view name) {
    return "/ULKLibrary.dll?" + std::string(name) + "?";
}

// Digits and a leading "-" are unreserved characters, so the result goes into a query without
// Escape.
std::string Number(std::int32_t value) {
    return std::to_string(value);
}

// The user name "Ann+Lee&Co" becomes "UserName=Ann+Lee%26Co": the blank's "+" stays, while the "&"
// can no longer start a new pair.
std::string Login(std::string_view userName, std::string_view password) {
    return "UserName=" + EscapeLoginField(userName) + "&Password=" + EscapeLoginField(password);
}

std::string BookPage(std::int32_t book, std::int32_t page) {
    return "Book=" + Number(book) + "&Page=" + Number(page);
}

// The four note commands share this, so they name a note by the same pairs in the same order and
// differ only in the command.
std::string NoteUrl(std::string_view command, std::string_view userName, std::string_view password,
                    std::int32_t book, std::int32_t page, std::int32_t index) {
    return Command(command) + Login(userName, password) + "&" + BookPage(book, page) +
           "&Index=" + Number(index);
}

} // namespace

std::string EscapeLoginField(std::string_view field) {
    return Escape(field, true);
}

std::string EscapeQueryText(std::string_view text) {
    return Escape(text, false);
}

std::string FormatXTextValue(std::string_view text) {
    // The length is counted before encoding: "a b%" has 4 bytes and gives "4,a%20b%25". An empty
    // text gives "0,".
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

// The three options go out as the numbers given, unchecked. A search for "C++" is sent as
// Text=C%2B%2B.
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
