#pragma once

#include <string_view>

namespace ulklibrary {

// True when an Accept-Charset value (repeated fields joined with ",") names
// utf-8, in any case, with a quality above 0: such a client takes its text
// replies in UTF-8 and writes its text arguments in UTF-8. "*" does not
// count: a client that takes anything still reads the code page it always
// read. An element whose quality does not parse counts for nothing.
bool AcceptsUtf8(std::string_view acceptCharset);

} // namespace ulklibrary
