/*
 * Serves the documents and images of one folder through a descriptor opened once and kept for the
 * object's life. Both constructors end in the same check, so an object that exists holds an open
 * directory. Lookups and reads go through OpenInside relative to that descriptor, while listings
 * take the folder's names and keep those with an HTML extension. Reading reports failure with
 * ImportError, whereas the two yes-or-no queries turn it into false.
 */
#include "HtmlFolderSource.h"

#include "BookFolderReader.h"
#include "InsideFolder.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace ulklibrary {

namespace fs = std::filesystem;

namespace {

bool IsHtmlName(const std::string& name) {
    // The extension is folded first, so INDEX.HTM counts; a file named just ".html" has no
    // extension and does not.
    const std::string extension = windows1252::FoldCase(fs::path(name).extension().string());
    return extension == ".html" || extension == ".htm" || extension == ".xhtml";
}

// Name order with runs of digits compared by their value.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && digit(a[endA]))
                ++endA;
            while (endB < b.size() && digit(b[endB]))
                ++endB;
            std::string_view numberA(a.data() + i, endA - i);
            std::string_view numberB(b.data() + j, endB - j);
            // A run of zeros alone becomes empty, and so sorts below every other number. Without
            // leading zeros the longer run is the larger number: "09" becomes "9", shorter than
            // "10". Nothing is converted, so long runs cannot overflow.
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    // Only names differing in leading zeros get here, such as "ch01" and "ch1"; byte order puts
    // "ch01" first, so different names never tie.
    return a < b;
}

} // namespace

HtmlFolderSource::HtmlFolderSource(const fs::path& folder, BeforeRead beforeRead)
    : HtmlFolderSource(FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                       folder.string(), std::move(beforeRead)) {}

HtmlFolderSource::HtmlFolderSource(FileDescriptor folder, std::string name, BeforeRead beforeRead)
    : folder_(std::move(folder)), name_(std::move(name)), beforeRead_(std::move(beforeRead)) {
    struct stat status {};
    // A failed open arrives here as a negative descriptor and gets the same error.
    if (folder_.Get() < 0 || ::fstat(folder_.Get(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw ImportError(name_ + ": not a folder");
}

std::string HtmlFolderSource::Name() const {
    return name_;
}

bool HtmlFolderSource::Contains(const std::string& path) const {
    try {
        return OpenInside(folder_.Get(), path, FileKind::File, Name() + ": " + path).has_value();
    } catch (const ImportError&) {
        return false;
    }
}

std::string HtmlFolderSource::Read(const std::string& path) {
    const std::string where = Name() + ": " + path;
    const std::optional<FileDescriptor> file =
        OpenInside(folder_.Get(), path, FileKind::File, where);
    if (!file)
        throw ImportError(where + ": no such file inside the folder");
    if (beforeRead_)
        beforeRead_(path);
    // Reads the descriptor opened above, not the path again, so renaming or replacing the file
    // meanwhile cannot switch to another.
    return ReadOpened(*file, kMaxFileBytes, where);
}

std::vector<std::string> HtmlFolderSource::Documents() const {
    std::vector<std::string> names;
    for (std::string& name : NamesIn(folder_, Name()))
        if (IsHtmlName(name))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

bool HtmlFolderSource::HasDocuments(const FileDescriptor& folder) {
    try {
        const std::vector<std::string> names = NamesIn(folder, "");
        return std::any_of(names.begin(), names.end(), IsHtmlName);
    } catch (const ImportError&) {
        // A folder that cannot be listed counts as one without documents.
        return false;
    }
}

} // namespace ulklibrary
