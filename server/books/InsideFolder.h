#pragma once

#include "FileDescriptor.h"

#include <cstdint>
#include <dirent.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the files of a book that lies in a folder, each through one
// descriptor: a path is found and read by the same open, never named twice,
// so what is read is what was checked even while the folder changes.
namespace ulklibrary {

enum class FileKind { File, Folder };

// Opens relative, a path inside the folder open as base, one name at a time
// and never following a symbolic link, then checks what was opened (a
// regular file, or a folder). A link is refused wherever it points, inside
// the folder too: a book is copied and archived, and a link that points
// inside today may point anywhere after a copy. Null when the path does not
// exist; ImportError beginning with where for anything else (a path holding
// a NUL byte too).
std::optional<FileDescriptor> OpenInside(int base, std::string_view relative, FileKind kind,
                                         const std::string& where);

// What is left to read of an open file; more than maxBytes is refused.
std::string ReadOpened(const FileDescriptor& file, std::uintmax_t maxBytes,
                       const std::string& where);

// A file inside the folder open as base, or null when it is not there.
std::optional<std::string> ReadInside(int base, std::string_view relative, std::uintmax_t maxBytes,
                                      const std::string& where);

// Reads the next entry of a listing as readdir does: null at the end, and
// null with errno set on an error.
using ReadEntry = dirent* (*)(DIR*);

// The names in an open folder, "." and ".." left out. A listing that fails
// partway is an ImportError, never a shorter list. readEntry stands in for
// readdir in a test.
std::vector<std::string> NamesIn(const FileDescriptor& folder, const std::string& where,
                                 ReadEntry readEntry = ::readdir);

} // namespace ulklibrary
