#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where a link of the page leads. The link text is the anchor's attribute
// text: "href=" then "pictureN", "pageN" or "pageN.bookM", without quotes;
// keywords in any case, blanks (spaces only) around "=". A page may be
// followed by "#name", the place <TARGET name> on it (older readers read
// the number only and stop at the "#").
struct PageLink {
    enum Kind { Picture, Page };
    Kind kind = Page;
    int number = 0;     // the 1-based picture, or the page
    int book = 0;       // for a page: its book, 0 keeps the current book
    std::string target; // for a page: the target named after "#", or empty
};

// None when the text is no link the reader follows.
std::optional<PageLink> ParsePageLink(std::string_view linkText);
