/*
 * Searches a comma-separated list for an element that accepts utf-8 and stops at the first one
 * found. Each element is split again at its semicolons, and its q values are checked for form as
 * well as for being above zero. All the pieces are views into the caller's text, so nothing is
 * copied.
 */
#include "AcceptCharset.h"

#include "HeaderText.h"

#include <cctype>

namespace ulklibrary {

namespace {

using header_text::EqualsLowerCase;
using header_text::TrimBlanks;

// A quality value: "0" or "1", or either with a point and up to three
// digits ("1" only with zeros).
enum class Quality { Malformed, Zero, AboveZero };

Quality ReadQuality(std::string_view value) {
    if (value.empty() || (value[0] != '0' && value[0] != '1'))
        return Quality::Malformed;
    bool nonZero = value[0] == '1';
    if (value.size() > 1) {
        // Five characters are the digit, the point and three decimals; "1." with no decimals
        // passes too.
        if (value[1] != '.' || value.size() > 5)
            return Quality::Malformed;
        for (const char c : value.substr(2)) {
            if (c < '0' || c > '9' || (value[0] == '1' && c != '0'))
                return Quality::Malformed;
            // One nonzero decimal is enough: "0.001" is AboveZero, "0.000" is Zero.
            nonZero = nonZero || c != '0';
        }
    }
    return nonZero ? Quality::AboveZero : Quality::Zero;
}

// One element of the list: "utf-8" with a quality above 0.
bool NamesUtf8(std::string_view element) {
    const std::size_t semicolon = element.find(';');
    if (!EqualsLowerCase(TrimBlanks(element.substr(0, semicolon)), "utf-8"))
        return false;
    if (semicolon == std::string_view::npos)
        return true; // no quality is 1
    std::string_view parameters = element.substr(semicolon + 1);
    bool accepted = true;
    while (true) {
        const std::size_t next = parameters.find(';');
        const std::string_view parameter = TrimBlanks(parameters.substr(0, next));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            EqualsLowerCase(TrimBlanks(parameter.substr(0, equals)), "q")) {
            const Quality quality = ReadQuality(TrimBlanks(parameter.substr(equals + 1)));
            // Every q must be above zero, so "utf-8;q=1;q=0" is not accepted, whichever comes
            // first.
            accepted = accepted && quality == Quality::AboveZero;
        } else if (!parameter.empty()) {
            // Empty parameters are skipped, so "utf-8;" still counts.
            return false; // Accept-Charset has no parameter but q
        }
        if (next == std::string_view::npos)
            return accepted;
        parameters = parameters.substr(next + 1);
    }
}

} // namespace

// A refused element does not end the search: "utf-8;q=0, utf-8" is accepted through its second
// element.
bool AcceptsUtf8(std::string_view acceptCharset) {
    while (true) {
        const std::size_t comma = acceptCharset.find(',');
        if (NamesUtf8(acceptCharset.substr(0, comma)))
            return true;
        if (comma == std::string_view::npos)
            return false;
        acceptCharset = acceptCharset.substr(comma + 1);
    }
}

} // namespace ulklibrary
