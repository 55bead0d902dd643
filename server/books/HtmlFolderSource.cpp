#include "HtmlFolderSource.h"

#include "BookFolderReader.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <fstream>

namespace ulklibrary {

namespace fs = std::filesystem;

namespace {

bool IsHtmlName(const fs::path& path) {
    const std::string extension = windows1252::FoldCase(path.extension().string());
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
    return a < b;
}

} // namespace

HtmlFolderSource::HtmlFolderSource(const fs::path& folder) : folder_(folder) {
    std::error_code error;
    root_ = fs::canonical(folder, error);
    if (error || !fs::is_directory(root_))
        throw ImportError(folder.string() + ": not a folder");
}

std::string HtmlFolderSource::Name() const {
    return folder_.string();
}

fs::path HtmlFolderSource::Inside(const std::string& path) const {
    std::error_code error;
    const fs::path real = fs::canonical(root_ / fs::path(path), error);
    if (error)
        return {};
    const auto [rootEnd, unused] =
        std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
    (void)unused;
    if (rootEnd != root_.end() || !fs::is_regular_file(real))
        return {};
    return real;
}

bool HtmlFolderSource::Contains(const std::string& path) const {
    return !Inside(path).empty();
}

std::string HtmlFolderSource::Read(const std::string& path) {
    const fs::path real = Inside(path);
    if (real.empty())
        throw ImportError(Name() + ": " + path + ": no such file inside the folder");
    std::error_code error;
    const std::uintmax_t size = fs::file_size(real, error);
    if (error)
        throw ImportError(Name() + ": " + path + ": cannot read it (" + error.message() + ")");
    if (size > kMaxFileBytes)
        throw ImportError(Name() + ": " + path + ": larger than " +
                          std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB");
    std::ifstream in(real, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw ImportError(Name() + ": " + path + ": cannot read it");
    return bytes;
}

std::vector<std::string> HtmlFolderSource::Documents() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_))
        if (IsHtmlName(entry.path()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

bool HtmlFolderSource::HasDocuments(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (IsHtmlName(entry->path()))
            return true;
    return false;
}

} // namespace ulklibrary
