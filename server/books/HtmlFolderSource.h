#pragma once

#include "BookSource.h"
#include "FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ulklibrary {

// A folder of HTML files read as one book. Every file it reads, documents
// and images alike, is found and read through one descriptor, opened
// relative to the folder's own one name at a time without following a link
// (InsideFolder.h): a link anywhere on its way, or anything but a regular
// file, is refused with ImportError naming it.
class HtmlFolderSource : public BookSource {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024 * 1024;

    // Called with each path once its file is open and before its bytes are
    // read: a test changes the folder there.
    using BeforeRead = std::function<void(const std::string& path)>;

    // The folder at the path, opened once; the path itself may lead through
    // links, since whoever runs the import named it.
    explicit HtmlFolderSource(const std::filesystem::path& folder, BeforeRead beforeRead = {});
    // A folder the caller has open, called name in messages.
    HtmlFolderSource(FileDescriptor folder, std::string name, BeforeRead beforeRead = {});

    std::string Name() const override;
    bool Contains(const std::string& path) const override;
    std::string Read(const std::string& path) override;

    // The HTML files directly in the folder (.html, .htm, .xhtml), in name
    // order with runs of digits compared by value, so that chapter2 comes
    // before chapter10.
    std::vector<std::string> Documents() const;

    static bool HasDocuments(const FileDescriptor& folder);

private:
    FileDescriptor folder_;
    std::string name_;
    BeforeRead beforeRead_;
};

} // namespace ulklibrary
