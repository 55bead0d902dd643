#pragma once

#include "BookModel.h"
#include "FileDescriptor.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ulklibrary {

// A book folder that cannot be imported; the message names the file and line.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sizes of the two bitmaps made from each picture, pixels (the longer side).
inline constexpr int kSmallPictureSide = 200;
inline constexpr int kLargePictureSide = 1200;

// Reads a book folder (docs/book-format.md) into memory: checks every file,
// decodes and scales the pictures into bitmap files, and builds the index
// from the text when the book brings none. Things worth knowing that do not
// stop the import are added to notes.
BookData ReadBookFolder(const std::filesystem::path& folder, std::vector<std::string>& notes);
// The same for a folder the caller has open.
BookData ReadBookFolder(const FileDescriptor& folder, std::vector<std::string>& notes);

} // namespace ulklibrary
