// Importing a folder of HTML files, and the import command as the user runs
// it on EPUB files.
#include "server/books/BookFolderReader.h"
#include "server/books/BookImport.h"
#include "server/books/HtmlFolderSource.h"
#include "server/books/VisibleText.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/TestLibrary.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;
using test::EpubFixture;
using test::TemporaryFolder;

// Parent folders are made as needed and an existing file is replaced, so a test can overwrite a
// chapter the fixture wrote. The temporary stream closes at the end of the statement, so the bytes
// are in the file before the next line runs.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The chapters are numbered 1, 2 and 10 because plain text order would put "chapter10" before
// "chapter2". They are also written last to first, so the order of creation cannot give the
// expected result by chance.
class HtmlFolderImport : public testing::Test {
protected:
    // The initializer of book_ uses folder_, so folder_ has to stay declared before it.
    HtmlFolderImport() : book_(folder_.Path() / "book") {
        Write(book_ / "chapter10.html", EpubFixture::Xhtml("<h1>Ten</h1><p>Last.</p>"));
        // One link and one picture both stand in the middle chapter, so a test can tell their
        // target page from their own page.
        Write(book_ / "chapter2.html",
              EpubFixture::Xhtml("<h1>Two</h1><p>Back to <a href=\"chapter1.htm#top\">one</a>."
                                 "<img src=\"pictures/red.png\" alt=\"Red\"/></p>"));
        // Written out by hand because the title and author the tests expect come from this head.
        // It also has an unclosed meta tag, which HTML allows and XHTML does not.
        Write(book_ / "chapter1.htm",
              "<html><head><title>A Folder Book</title><meta name=\"author\" "
              "content=\"Fay Folder\"></head><body><h1 id=\"top\">One</h1><h2>Part</h2>"
              "<p>First.</p></body></html>");
        // If this were taken for a chapter, the page count of four would no longer hold.
        Write(book_ / "notes.txt", "not a page");
        Write(book_ / "pictures/red.png", EpubFixture::RedPng(4, 4));
    }

    // The folder is read afresh from disk on each call, so a test changes files first and calls
    // this afterwards. The report is dropped; a refusal reaches the test as ImportError.
    BookData Read() {
        ImportReport report;
        return ReadBook(book_, nullptr, report);
    }

    TemporaryFolder folder_;
    fs::path book_;
};

// Page 0 comes before the chapters, so chapter1.htm is page 1, chapter2.html page 2 and
// chapter10.html page 3: four pages from three files.
TEST_F(HtmlFolderImport, ReadsTheFilesInNameOrder) {
    const BookData book = Read();
    EXPECT_EQ(book.title, "A Folder Book");
    EXPECT_EQ(book.author, "Fay Folder");
    // An assertion, not an expectation, since the lines below index up to pages[3].
    ASSERT_EQ(book.pages.size(), 4u);
    EXPECT_EQ(VisibleText(book.pages[1]), "One Part First.");
    // rfind with position 0 can match only at the start, so this asks whether the page begins with
    // "Two".
    EXPECT_EQ(VisibleText(book.pages[2]).rfind("Two", 0), 0u);
    EXPECT_EQ(VisibleText(book.pages[3]), "Ten Last.");
    // The full stop follows the link with no blank between, so it belongs to the same word and
    // moves inside the link. The link names page 1 alone, although the href also had "#top".
    EXPECT_NE(book.pages[2].find("<A href=page1>one. </A>"), std::string::npos) << book.pages[2];
    // Without a contents file the headings make the contents.
    ASSERT_EQ(book.contents.size(), 4u);
    EXPECT_EQ(book.contents[1].title, "Part");
    // "Part" is the h2 below the h1 "One". Entry ids count from 1 while the vector counts from 0,
    // so parent 1 is contents[0].
    EXPECT_EQ(book.contents[1].parentId, 1);
    ASSERT_EQ(book.pictures.size(), 1u);
    EXPECT_EQ(book.pictures[0].page, 2);
}

TEST_F(HtmlFolderImport, RefusesFilesThatResolveOutsideTheFolder) {
    // The file exists and is a real picture, so the refusal cannot come from a broken or absent
    // one.
    Write(folder_.Path() / "secret.png", EpubFixture::RedPng(2, 2));
    Write(book_ / "chapter2.html", EpubFixture::Xhtml("<p><img src=\"../secret.png\"/></p>"));
    EXPECT_THROW(Read(), ImportError);

    // A link inside the folder that points out of it counts as outside.
    Write(book_ / "chapter2.html", EpubFixture::Xhtml("<p><img src=\"pictures/link.png\"/></p>"));
    // The path in the page now stays inside the book and only the link leads out, so looking at
    // the text of the path is not enough to refuse it.
    fs::create_symlink(folder_.Path() / "secret.png", book_ / "pictures/link.png");
    try {
        Read();
        ADD_FAILURE() << "imported";
    } catch (const ImportError& error) {
        // Other refusals throw the same type; finding the path in the message shows that this link
        // was the cause.
        EXPECT_NE(std::string(error.what()).find("pictures/link.png"), std::string::npos);
    }
}

TEST_F(HtmlFolderImport, RefusesADocumentLinkedFromOutside) {
    Write(folder_.Path() / "outside.html", EpubFixture::Xhtml("<p>Not in the book.</p>"));
    // No page mentions chapter3.html. It is met only by listing the folder, a different way in
    // than the picture of the test above.
    fs::create_symlink(folder_.Path() / "outside.html", book_ / "chapter3.html");
    EXPECT_THROW(Read(), ImportError);
}

// A link is refused wherever it points: one pointing inside may point
// anywhere once the folder is copied.
TEST_F(HtmlFolderImport, RefusesALinkEvenOnePointingInside) {
    // A relative target is resolved from the link's own folder, so this one leads to the real
    // chapter1.htm beside it.
    fs::create_symlink("chapter1.htm", book_ / "chapter3.html");
    try {
        Read();
        ADD_FAILURE() << "imported";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find("chapter3.html: is a symbolic link"),
                  std::string::npos)
            << error.what();
    }
}

// What the folder turns into between finding a file and reading it: a
// link to a file outside, in its place or in place of a folder on its way.
struct SwapCase {
    const char* name;
    // Relative to the book folder, in the same form that Read takes and the callback reports.
    std::string path;
    std::function<void(const fs::path& book, const fs::path& outside)> swap;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SwapCase. Without it a failure would print the row as raw bytes.
void PrintTo(const SwapCase& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface is used because HtmlFolderImport already derives from testing::Test;
// TestWithParam would bring in a second one.
class HtmlFolderSwapTest : public HtmlFolderImport, public testing::WithParamInterface<SwapCase> {};

// The file is read through what was found, so a swap changes nothing: the
// import never opens a path a second time by name. Opening it again would
// be refused here (the name is now a link), so a refusal fails the test
// as surely as reading the secret does.
TEST_P(HtmlFolderSwapTest, ReadsWhatItFoundNeverWhatTookItsPlace) {
    const SwapCase& row = GetParam();
    const fs::path outside = folder_.Path() / "outside";
    Write(outside / "secret", "SECRET");
    // Named like the real picture, so that when the whole folder is swapped the path
    // pictures/red.png still leads to a file, only the wrong one.
    Write(outside / "red.png", "SECRET");
    std::ifstream in(book_ / row.path, std::ios::binary);
    // Taken before the source exists, while the name still leads to the real file.
    const std::string original{std::istreambuf_iterator<char>(in), {}};
    // A file that failed to open also reads as empty, and comparing with that would prove nothing.
    ASSERT_FALSE(original.empty());

    bool swapped = false;
    HtmlFolderSource source(book_, [&](const std::string& path) {
        // The callback may report other paths too; only the row's own file triggers the swap.
        if (path == row.path) {
            row.swap(book_, outside);
            swapped = true;
        }
    });
    std::string bytes;
    ASSERT_NO_THROW(bytes = source.Read(row.path));
    // Without this the test would pass just as well if the callback had never run and nothing had
    // been swapped.
    EXPECT_TRUE(swapped);
    EXPECT_EQ(bytes, original);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HtmlFolderSwapTest,
    testing::Values(SwapCase{"Chapter", "chapter1.htm",
                             [](const fs::path& book, const fs::path& outside) {
                                 // create_symlink fails when the name is taken, so the file has to
                                 // go first.
                                 fs::remove(book / "chapter1.htm");
                                 fs::create_symlink(outside / "secret", book / "chapter1.htm");
                             }},
                    SwapCase{"Picture", "pictures/red.png",
                             [](const fs::path& book, const fs::path& outside) {
                                 fs::remove(book / "pictures/red.png");
                                 fs::create_symlink(outside / "secret", book / "pictures/red.png");
                             }},
                    SwapCase{"FolderOnTheWay", "pictures/red.png",
                             [](const fs::path& book, const fs::path& outside) {
                                 // Renamed, not removed: the real picture lives on under "old",
                                 // and the name "pictures" is free for the link.
                                 fs::rename(book / "pictures", book / "old");
                                 fs::create_directory_symlink(outside, book / "pictures");
                             }}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// The command line, as the user runs it.
class ImportCommand : public testing::Test {
protected:
    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };

    // The arguments go into a shell line unquoted, so paths must hold no blanks or shell
    // characters. Input is empty and both outputs go to files, so the program sees no terminal.
    // Each run overwrites the two files, which is why they are read before returning.
    Result Run(const std::string& arguments) {
        const fs::path out = folder_.Path() / "out.txt";
        const fs::path err = folder_.Path() / "err.txt";
        const int raw = std::system((std::string(ULKLIBRARY_EXECUTABLE) + " " + arguments +
                                     " </dev/null >" + out.string() + " 2>" + err.string())
                                        .c_str());
        Result result;
        // A program ended by a signal has no exit code and gives -1, which matches no status a
        // test expects.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = Slurp(out);
        result.err = Slurp(err);
        return result;
    }

    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        // Inserting an empty file sets the stream's fail bit, but str() still returns "", which is
        // what a quiet run must give.
        text << in.rdbuf();
        return text.str();
    }

    std::string Db() const { return (folder_.Path() / "lib.db").string(); }

    TemporaryFolder folder_;
};

TEST_F(ImportCommand, ImportsAnEpubQuietlyWithASummary) {
    ASSERT_EQ(Run("init " + Db()).status, 0);
    const fs::path file = EpubFixture().Write(folder_.Path() / "good.epub");
    const Result imported = Run("import " + Db() + " " + file.string());
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("imported book 1: The Fixture Book"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("3 pages, 3 contents entries, 1 pictures"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("0 warnings"), std::string::npos);
    // Not a terminal: no progress at all, the three lines of the summary.
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(std::count(imported.out.begin(), imported.out.end(), '\n'), 3) << imported.out;
}

TEST_F(ImportCommand, AHostileEpubLeavesTheLibraryAsItWas) {
    ASSERT_EQ(Run("init " + Db()).status, 0);
    EpubFixture epub;
    // The name still ends in .png, so the refusal has to come from looking at the bytes.
    epub.files["OEBPS/images/red.png"] = "broken";
    const fs::path file = epub.Write(folder_.Path() / "broken.epub");
    const Result imported = Run("import " + Db() + " " + file.string());
    EXPECT_EQ(imported.status, 1);
    // The message goes from outside in: the EPUB file, the entry within it, then the reason.
    EXPECT_NE(imported.err.find("cannot import the book: " + file.string() +
                                ": OEBPS/images/red.png: not a PNG, JPEG or GIF"),
              std::string::npos)
        << imported.err;
    // A separate run opens the library again, so this sees what was stored and not what the import
    // had in memory.
    EXPECT_EQ(Run("books " + Db()).out, "no books\n");
}

} // namespace
} // namespace ulklibrary
