#include "InsideFolder.h"

#include "BookFolderReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ulklibrary {

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ImportError(where + ": " + what);
}

} // namespace

std::optional<FileDescriptor> OpenInside(int base, std::string_view relative, FileKind kind,
                                         const std::string& where) {
    if (relative.empty() || relative.front() == '/')
        Fail(where, "must be a path inside the book folder");
    // The system reads a name only up to a NUL, so "..\0x" would pass the
    // check below as a name and open the parent all the same.
    if (relative.find('\0') != std::string_view::npos)
        Fail(where, "must be a path inside the book folder (no NUL byte)");
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string name(relative.substr(start, slash - start));
        start = slash + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            Fail(where, "must be a path inside the book folder (no \"..\")");
        names.push_back(name);
    }
    if (names.empty())
        Fail(where, "must be a path inside the book folder");

    std::optional<FileDescriptor> opened;
    std::string walked;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        walked += (i ? "/" : "") + names[i];
        const int parent = opened ? opened->Get() : base;
        // No blocking open: a named pipe in the folder must not hang the import.
        const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW |
                          (last && kind == FileKind::File ? O_NONBLOCK : O_DIRECTORY);
        const int fd = ::openat(parent, names[i].c_str(), flags);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT)
                return std::nullopt;
            const std::string what = last ? std::string() : "its folder \"" + walked + "\" ";
            struct stat entry {};
            if (::fstatat(parent, names[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(entry.st_mode))
                Fail(where, what + "is a symbolic link; a book may not hold links");
            if (error == ENOTDIR)
                Fail(where, what + "is not a folder");
            Fail(where, "cannot open " + walked + " (" + std::strerror(error) + ")");
        }
        opened.emplace(fd);
    }
    struct stat file {};
    if (::fstat(opened->Get(), &file) != 0)
        Fail(where, std::string("cannot read it (") + std::strerror(errno) + ")");
    if (kind == FileKind::File && !S_ISREG(file.st_mode))
        Fail(where, "is not a regular file");
    return opened;
}

std::string ReadOpened(const FileDescriptor& file, std::uintmax_t maxBytes,
                       const std::string& where) {
    std::string bytes;
    // The size as the file stands now, within the cap: one allocation for
    // the usual file, and a file that grows is still counted as it is read.
    struct stat status {};
    if (::fstat(file.Get(), &status) == 0 && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(
            std::min<std::uintmax_t>(static_cast<std::uintmax_t>(status.st_size), maxBytes)));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(where, std::string("cannot read it (") + std::strerror(errno) + ")");
        if (got == 0)
            return bytes;
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            Fail(where, "larger than " + std::to_string(maxBytes) + " bytes");
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ReadInside(int base, std::string_view relative, std::uintmax_t maxBytes,
                                      const std::string& where) {
    const std::optional<FileDescriptor> file = OpenInside(base, relative, FileKind::File, where);
    if (!file)
        return std::nullopt;
    return ReadOpened(*file, maxBytes, where);
}

std::vector<std::string> NamesIn(const FileDescriptor& folder, const std::string& where,
                                 ReadEntry readEntry) {
    const int copy = ::dup(folder.Get()); // closedir closes what it was given
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        Fail(where, std::string("cannot list it (") + std::strerror(errno) + ")");
    }
    // The copy shares its place in the listing with the original: start at
    // the beginning whoever listed it before.
    ::rewinddir(listing);
    std::vector<std::string> names;
    // readdir gives null both at the end and on an error, told apart only by
    // errno: a listing cut short would drop chapters without a word.
    for (;;) {
        errno = 0;
        const dirent* entry = readEntry(listing);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        Fail(where, std::string("cannot list it (") + std::strerror(error) + ")");
    return names;
}

} // namespace ulklibrary
