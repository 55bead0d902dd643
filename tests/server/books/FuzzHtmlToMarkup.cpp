// Feeds arbitrary bytes to the HTML conversion that imports EPUB chapters
// and HTML folders, as one chapter file. It must take whatever it is given.
#include "server/books/BookFolderReader.h"
#include "server/books/HtmlToMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ulklibrary::ConvertHtml("OEBPS/chapter.xhtml",
                                std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ulklibrary::ImportError&) {
        // A refused file is an answer.
    }
    return 0;
}
