// Feeds arbitrary bytes to the import as an EPUB file: the zip reader with
// its caps, the package and contents readers, the HTML conversion and the
// book builder. An import may refuse a file (ImportError); anything else
// escaping, a crash or a sanitizer report is a fault.
#include "server/books/BookFolderReader.h"
#include "server/books/BookImport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& InputFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("ulklibrary-fuzz-" + std::to_string(getpid()) + ".epub");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ulklibrary::ImportReport report;
    try {
        ulklibrary::ReadBook(InputFile(), nullptr, report);
    } catch (const ulklibrary::ImportError&) {
        // A refused file is an answer.
    }
    return 0;
}
