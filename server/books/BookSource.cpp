/*
 * Turns the links found in a book's documents into plain paths inside the book. ResolveHref sets
 * aside links with a scheme or a leading "//", splits off the fragment and the query, decodes
 * percent escapes, joins the rest to the folder of the linking document and leaves the final check
 * to NormalisePath. No state is kept and no file is looked up, so a resolved path need not exist.
 */
#include "BookSource.h"

#include "server/common/HexDigit.h"

namespace ulklibrary {

namespace {

// An escape that is cut short or has a bad digit stays as written: "a%20b" becomes "a b", while
// "50%" and "%zz" are unchanged.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

// "http:", "mailto:", "urn:": a scheme is letters, digits, "+", "-" or "."
// before the first ":", starting with a letter.
bool HasScheme(std::string_view href) {
    const std::size_t colon = href.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = href[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> NormalisePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        const std::string_view segment = path.substr(start, slash - start);
        // A ".." with nothing left to remove would climb above the root: "a/../b" gives "b",
        // "a/../../b" gives nullopt.
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    // A path that cancels out, such as "a/..", names the root itself and not a file.
    if (segments.empty())
        return std::nullopt;
    std::string normal;
    for (const std::string_view segment : segments) {
        if (!normal.empty())
            normal.push_back('/');
        normal.append(segment);
    }
    return normal;
}

std::optional<ResolvedHref> ResolveHref(std::string_view fromPath, std::string_view href) {
    ResolvedHref resolved;
    if (HasScheme(href) || href.substr(0, 2) == "//") {
        resolved.outside = true;
        return resolved;
    }
    // Both cuts come before decoding, so an escaped "%23" or "%3F" stays part of the file name.
    const std::size_t hash = href.find('#');
    if (hash != std::string_view::npos) {
        resolved.fragment = PercentDecoded(href.substr(hash + 1));
        href = href.substr(0, hash);
    }
    const std::size_t query = href.find('?');
    if (query != std::string_view::npos)
        href = href.substr(0, query);
    if (href.empty()) {
        resolved.path = std::string(fromPath);
        return resolved;
    }
    const std::string file = PercentDecoded(href);
    if (file.front() == '/')
        return std::nullopt;
    // From "text/ch1.xhtml" the link "../img/a.png" is joined to "text/../img/a.png" and comes out
    // as "img/a.png".
    const std::size_t folderEnd = fromPath.rfind('/');
    const std::string joined = folderEnd == std::string_view::npos
                                   ? file
                                   : std::string(fromPath.substr(0, folderEnd + 1)) + file;
    // Decoding is done by now, so a ".." or a zero byte written as escapes is caught here too.
    const std::optional<std::string> normal = NormalisePath(joined);
    if (!normal)
        return std::nullopt;
    resolved.path = *normal;
    return resolved;
}

} // namespace ulklibrary
