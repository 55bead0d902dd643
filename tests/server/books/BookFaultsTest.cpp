// The faults a reader met in real EPUBs, one row each: a small book made by
// the test in the shape that showed the fault, and what its import must hold.
// Each row failed on the import before it was mended.
#include "server/books/BookImport.h"
#include "server/books/VisibleText.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/TestLibrary.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace ulklibrary {
namespace {

using test::EpubFixture;
using test::TemporaryFolder;

struct ImportedBook {
    BookData book;
    ImportReport report;

    // Every page's markup, one after the other.
    std::string AllMarkup() const {
        std::string all;
        for (const std::string& page : book.pages)
            all += page + "\n";
        return all;
    }
};

struct FaultCase {
    const char* name;
    // Makes the book: the fixture EPUB, changed to show the fault.
    std::function<void(EpubFixture&)> make;
    // Checks what the import made of it.
    std::function<void(const ImportedBook&)> expect;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

// Replaces the first chapter's body.
void FirstChapter(EpubFixture& epub, const std::string& body) {
    epub.files["OEBPS/text/ch1.xhtml"] = EpubFixture::Xhtml(body, "Chapter One");
}

class BookFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(BookFaults, AreMended) {
    EpubFixture epub;
    GetParam().make(epub);
    TemporaryFolder folder;
    ImportedBook imported;
    imported.book = ReadBook(epub.Write(folder.Path() / "book.epub"), nullptr, imported.report);
    GetParam().expect(imported);
}

const FaultCase Faults[] = {
    // Rows: {name, make, expect}. The import helpers add theirs here.
    {"BlankOutsideStyle",
     [](EpubFixture& epub) { FirstChapter(epub, "<p>The <b>testing </b>distribution.</p>"); },
     [](const ImportedBook& imported) {
         EXPECT_NE(imported.AllMarkup().find("<B>testing</B> distribution"), std::string::npos)
             << imported.AllMarkup();
     }},
};

INSTANTIATE_TEST_SUITE_P(Books, BookFaults, testing::ValuesIn(Faults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ulklibrary
