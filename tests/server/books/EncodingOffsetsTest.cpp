// Real books in many scripts, read the way each kind of reader reads them: a
// reader that asked for Unicode gets the stored UTF-8, an older one the same
// page with one byte per character. Every word must stand at the same
// character offset in both, or a highlight stored through one would cover
// other words in the other.
#include "page/RunBuilder.h"
#include "server/books/BookImport.h"
#include "text/Windows1252.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

struct Word {
    int offset; // characters from the start of the page
    std::string text;
    bool operator==(const Word&) const = default;
};

// Each blank-separated word of the page's runs at its character offset.
std::vector<Word> WordsOf(const std::string& markup) {
    std::vector<Word> words;
    RunBuilder builder(markup.data(), static_cast<unsigned int>(markup.size()));
    MarkupRun run;
    int offset = 0;
    std::string word;
    int wordStart = 0;
    const auto flush = [&] {
        if (!word.empty())
            words.push_back({wordStart, word});
        word.clear();
    };
    while (builder.NextRun(run)) {
        flush(); // a run boundary parts words, as a tag does for the reader
        if (run.leadingBlank)
            ++offset;
        for (std::size_t at = 0; at < run.tokenText.size(); ++at) {
            const auto byte = static_cast<unsigned char>(run.tokenText[at]);
            if ((byte & 0xC0) == 0x80) { // continues the character before
                word.push_back(static_cast<char>(byte));
                continue;
            }
            if (byte == ' ' || (byte >= 9 && byte <= 13)) {
                flush();
            } else {
                if (word.empty())
                    wordStart = offset;
                word.push_back(static_cast<char>(byte));
            }
            ++offset;
        }
    }
    flush();
    return words;
}

std::vector<fs::path> RealBooks() {
    std::vector<fs::path> books;
    std::error_code error;
    for (fs::directory_iterator entry("/usr/share/doc/live-manual/epub", error), end;
         !error && entry != end; ++entry)
        if (entry->path().extension() == ".epub")
            books.push_back(entry->path());
    const fs::path russian =
        "/usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub";
    if (fs::exists(russian))
        books.push_back(russian);
    return books;
}

TEST(EncodingOffsets, EveryWordOfTheRealBooksStandsAtTheSameOffsetInBothForms) {
    const std::vector<fs::path> books = RealBooks();
    if (books.empty())
        GTEST_SKIP() << "neither live-manual-epub nor the Russian packaging guide is installed";
    for (const fs::path& file : books) {
        SCOPED_TRACE(file.string());
        ImportReport report;
        const BookData book = ReadBook(file, nullptr, report);
        ASSERT_GT(book.pages.size(), 10u);
        for (std::size_t page = 0; page < book.pages.size(); ++page) {
            const std::vector<Word> unicode = WordsOf(book.pages[page]);
            // A reader of the code page counts its bytes; read through
            // ToUtf8Exact, each of them is one character here too.
            const std::string bytes = windows1252::FromUtf8Exact(book.pages[page]);
            const std::vector<Word> codePage = WordsOf(windows1252::ToUtf8Exact(bytes));
            ASSERT_EQ(unicode.size(), codePage.size()) << "page " << page;
            for (std::size_t i = 0; i < unicode.size(); ++i) {
                ASSERT_EQ(unicode[i].offset, codePage[i].offset)
                    << "page " << page << ", word " << unicode[i].text;
                ASSERT_EQ(windows1252::FromUtf8Exact(unicode[i].text),
                          windows1252::FromUtf8Exact(codePage[i].text))
                    << "page " << page;
            }
        }
    }
}

} // namespace
} // namespace ulklibrary
