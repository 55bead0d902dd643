/*
 * Reads a link from an anchor's attribute text in one pass from left to right. The helpers take a
 * position in the text, and ParsePageLink moves that position past blanks, keyword and "=" before
 * it reads a number, giving up without a link as soon as a required part is absent. Book and
 * target are optional and are looked for once the page number has been read.
 */
#include "PageLink.h"

#include "ReplyRecordReader.h"

#include <algorithm>
#include <string>

namespace {

// Needs at <= text.size(), since the subtraction is unsigned, and a keyword in lower case, since
// only the text's letters are folded.
bool StartsWithKeyword(std::string_view text, std::size_t at, std::string_view keyword) {
    if (text.size() - at < keyword.size())
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i])
            return false;
    }
    return true;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// The number that starts at at, as the standard conversion reads it.
int NumberAt(std::string_view text, std::size_t at) {
    return TextToInteger(std::string(text.substr(at)).c_str());
}

} // namespace

std::optional<PageLink> ParsePageLink(std::string_view text) {
    std::size_t at = SkipBlanks(text, 0);
    if (!StartsWithKeyword(text, at, "href"))
        return std::nullopt;
    at = SkipBlanks(text, at + 4);
    if (at >= text.size() || text[at] != '=')
        return std::nullopt;
    at = SkipBlanks(text, at + 1);
    if (StartsWithKeyword(text, at, "picture"))
        return PageLink{PageLink::Picture, NumberAt(text, at + 7), 0, {}};
    if (!StartsWithKeyword(text, at, "page"))
        return std::nullopt;
    PageLink link{PageLink::Page, NumberAt(text, at + 4), 0, {}};
    // The first "." from the "p" of "page" on may name the book, but not
    // one in the target's name.
    const std::size_t dot = text.find('.', at);
    // Without a "#" the find gives npos, which is greater than the place of any dot, so the book
    // is still read.
    if (dot != std::string_view::npos && dot < text.find('#', at) &&
        StartsWithKeyword(text, dot + 1, "book"))
        link.book = NumberAt(text, dot + 5);
    // "#name" after the page's number, or after its book's.
    std::size_t hash = at + 4;
    // For "page3.book2#top" hash steps over "3", then over ".book" and "2", and stops at the "#",
    // which gives the target "top".
    while (hash < text.size() && text[hash] >= '0' && text[hash] <= '9')
        ++hash;
    if (hash < text.size() && text[hash] == '.' && StartsWithKeyword(text, hash + 1, "book")) {
        hash += 5;
        while (hash < text.size() && text[hash] >= '0' && text[hash] <= '9')
            ++hash;
    }
    if (hash < text.size() && text[hash] == '#') {
        // The name ends at the next blank; without one, npos is cut down to the text's size.
        const std::size_t end = std::min(text.find(' ', hash), text.size());
        link.target.assign(text.substr(hash + 1, end - hash - 1));
    }
    return link;
}
