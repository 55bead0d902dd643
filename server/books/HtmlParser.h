#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <string_view>

namespace ulklibrary {

using HtmlTree = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// Parses an HTML or XHTML document (UTF-8, or UTF-16 with a byte order mark)
// with libxml2's HTML parser, which mends what it can and in a few cases
// drops the rest of the document instead. Each of those is refused with
// ImportError naming path, the line and the limit, so that no document is
// kept cut as if it were whole: text that is not UTF-8 or UTF-16, a NUL
// byte, more than XML_MAX_TEXT_LENGTH bytes of text without a tag, elements
// nested deeper than the parser follows, a comment, a quoted attribute value,
// a processing instruction, a DOCTYPE, a script or a style that is never
// closed, and the parser stopping early for any other reason it gives.
HtmlTree ParseHtml(const std::string& path, std::string_view bytes);

} // namespace ulklibrary
