#pragma once

#include "BookSource.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ulklibrary {

// A folder of HTML files read as one book. Every file it reads, documents
// and images alike, must resolve (links followed) to a regular file inside
// the folder; anything else is refused with ImportError naming it.
class HtmlFolderSource : public BookSource {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024 * 1024;

    explicit HtmlFolderSource(const std::filesystem::path& folder);

    std::string Name() const override;
    bool Contains(const std::string& path) const override;
    std::string Read(const std::string& path) override;

    // The HTML files directly in the folder (.html, .htm, .xhtml), in name
    // order with runs of digits compared by value, so that chapter2 comes
    // before chapter10.
    std::vector<std::string> Documents() const;

    static bool HasDocuments(const std::filesystem::path& folder);

private:
    // The file's real path, or empty when it lies outside the folder.
    std::filesystem::path Inside(const std::string& path) const;

    std::filesystem::path folder_;
    std::filesystem::path root_; // canonical
};

} // namespace ulklibrary
