#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// The files of a book being imported (an EPUB archive or a folder of HTML
// files), named by paths relative to the book's root with "/" between
// folders. Reading a file that is missing, too large or unreadable throws
// ImportError naming it.
class BookSource {
public:
    virtual ~BookSource() = default;
    // The source as the user named it, for messages.
    virtual std::string Name() const = 0;
    virtual bool Contains(const std::string& path) const = 0;
    virtual std::string Read(const std::string& path) = 0;
};

// A link or file reference of a document, split up.
struct ResolvedHref {
    bool outside = false; // another site, a mail address: not part of the book
    std::string path;     // the file inside the book; empty for "#id" alone
    std::string fragment; // without "#"
};

// Resolves href (percent-escapes decoded, "." and ".." applied) against the
// folder of the document at fromPath. Nullopt when it climbs out of the
// book's root.
std::optional<ResolvedHref> ResolveHref(std::string_view fromPath, std::string_view href);

// A path with "." and ".." segments applied and empty segments dropped;
// nullopt when it climbs above the root or is absolute.
std::optional<std::string> NormalisePath(std::string_view path);

} // namespace ulklibrary
