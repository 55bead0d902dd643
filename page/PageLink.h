#pragma once

#include <optional>
#include <string_view>

// Where a link of the page leads. The link text is the anchor's attribute
// text: "href=" then "pictureN", "pageN" or "pageN.bookM", without quotes;
// keywords in any case, blanks (spaces only) around "=".
struct PageLink {
    enum Kind { Picture, Page };
    Kind kind = Page;
    int number = 0; // the 1-based picture, or the page
    int book = 0;   // for a page: its book, 0 keeps the current book
};

// None when the text is no link the reader follows.
std::optional<PageLink> ParsePageLink(std::string_view linkText);
