/*
 * Checks how a book folder is read into a BookData and how the library store keeps, finds and
 * removes what was read. The refusal tests share one path: the small fixture is copied to a
 * temporary folder, one function spoils the copy, and the ImportError that ReadBookFolder throws
 * must hold the expected text. Tables of cases feed that path with malformed files, symbolic links
 * and names holding control characters. A second group calls ReadInside and NamesIn directly on an
 * open folder descriptor, and the last tests run LibraryStore on a database file made fresh for
 * each test.
 */
#include "server/books/BookFolderReader.h"
#include "server/books/InsideFolder.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/TestLibrary.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::FixturePath;
using test::TemporaryFolder;

// Replaces the whole file, so a case that writes contents.txt drops the fixture's lines. The
// stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the importer opens it. Since text is a std::string, NUL bytes inside it are written too.
// The parent folder must already exist, and a failed write is not reported.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ReadBookFolder, ReadsTheSmallFixture) {
    std::vector<std::string> notes;
    const BookData book = ReadBookFolder(FixturePath("small-book"), notes);
    EXPECT_EQ(book.title, "The Small Book");
    EXPECT_EQ(book.author, "Test Author");
    // The sizes are checked with ASSERT because the lines below index into the vectors; going on
    // after a wrong size would read past their end.
    ASSERT_EQ(book.pages.size(), 5u);
    EXPECT_TRUE(book.hasContents);
    ASSERT_EQ(book.contents.size(), 3u);
    EXPECT_EQ(book.contents[1].parentId, 1);
    EXPECT_EQ(book.contents[1].page, 2);
    EXPECT_EQ(book.contents[1].title, "More of one");
    EXPECT_FALSE(book.index.empty()); // built from the text: no index.txt
    ASSERT_EQ(book.pictures.size(), 4u);

    const PictureRecord& red = book.pictures[0];
    EXPECT_EQ(red.page, 1);
    EXPECT_EQ(red.number, 1);
    EXPECT_EQ(red.type, "DIB");
    EXPECT_EQ(red.smallWidth, kSmallPictureSide);
    // The picture is 300 by 150, so the small copy keeps the two-to-one shape: its width fills the
    // square's side and its height is half of it.
    EXPECT_EQ(red.smallHeight, kSmallPictureSide / 2);
    EXPECT_EQ(red.largeWidth, 300); // not enlarged
    // A BMP has 54 bytes of headers, then rows padded to a multiple of 4 bytes. Here a row is 300
    // * 3 = 900 bytes and needs no padding, so the total is 54 + 900 * 150 = 135054.
    EXPECT_EQ(red.largeBitmap.size(), 54u + 300u * 3u * 150u);
    // Pure red survives as blue 0, green 0, red 255 (rows bottom-up, BGR).
    EXPECT_EQ(static_cast<unsigned char>(red.largeBitmap[54]), 0);
    // The first pixel starts at byte 54 with blue, then green at 55, which puts red at 56.
    EXPECT_EQ(static_cast<unsigned char>(red.largeBitmap[56]), 255);

    const PictureRecord& clear = book.pictures[1];
    EXPECT_EQ(clear.number, 2);
    // Byte 54 is the blue part of the first pixel. White gives 255 there, while a transparent
    // pixel laid on black would give 0.
    EXPECT_EQ(static_cast<unsigned char>(clear.smallBitmap[54]), 255); // transparent on white

    const PictureRecord& green = book.pictures[2]; // the JPEG
    EXPECT_EQ(green.number, 3);
    EXPECT_EQ(green.smallWidth, 40);
    EXPECT_EQ(green.smallHeight, 80);

    EXPECT_EQ(book.pictures[3].page, 3);
    // The number starts again at 1 although the picture before it in the list has number 3:
    // pictures are numbered within their page, not through the book.
    EXPECT_EQ(book.pictures[3].number, 1);
    EXPECT_EQ(book.pictures[3].type, "JPG");
}

TEST(ReadBookFolder, TakesTheIndexFileWithChaptersFromTheContents) {
    TemporaryFolder folder;
    // The target folder already exists, so the copy puts the fixture's contents straight into it
    // and index.txt can be written beside book.txt.
    fs::copy(FixturePath("small-book"), folder.Path(), fs::copy_options::recursive);
    // The fields are word, page and context. The second line has no context, which is allowed and
    // comes back as an empty string. No chapter is given: page 2 falls under Chapter One and page
    // 4 under Chapter Two in the fixture's contents.
    Write(folder.Path() / "index.txt", "Fox\t2\tfoxes are quick\ndog\t4\n");
    std::vector<std::string> notes;
    const BookData book = ReadBookFolder(folder.Path(), notes);
    ASSERT_EQ(book.index.size(), 2u);
    EXPECT_EQ(book.index[0].word, "Fox");
    EXPECT_EQ(book.index[0].chapter, "Chapter One");
    EXPECT_EQ(book.index[0].context, "foxes are quick");
    EXPECT_EQ(book.index[1].chapter, "Chapter Two");
    EXPECT_EQ(book.index[1].context, "");
}

// One way to spoil a good book folder. breakIt gets the path of the copied book, and message need
// only occur somewhere in the error. The name becomes part of the test's name, so it must be
// unique within its table and hold only letters and digits.
struct BrokenCase {
    const char* name;
    std::function<void(const fs::path&)> breakIt;
    const char* message; // part of the error
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of BrokenCase. It
// makes a failing test show the case's name.
void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenFolderTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFolderTest, IsRefusedWithWhereAndWhy) {
    TemporaryFolder folder;
    // The book sits one level below the temporary folder, so that a case can put files beside the
    // book through parent_path() and still stay within this test's own folder.
    const fs::path book = folder.Path() / "book";
    fs::copy(FixturePath("small-book"), book, fs::copy_options::recursive);
    GetParam().breakIt(book);
    std::vector<std::string> notes;
    try {
        ReadBookFolder(book, notes);
        // Reached only if the import threw nothing. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "imported";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

// Faults in the text files and images. The fixture has five pages, so taking away page 2 leaves a
// gap in the middle, and a contents line for page 9 is out of range. In ContentsParentLater entry
// 1 names entry 2 as its parent, which is listed only after it. Where the expected text ends in a
// number, as in contents.txt:1, it is the line of the list that holds the fault.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFolderTest,
    testing::Values(
        BrokenCase{"NoTitle", [](const fs::path& b) { Write(b / "book.txt", "Author: x\n"); },
                   "no Title"},
        BrokenCase{"MissingPage", [](const fs::path& b) { fs::remove(b / "pages/2.ulkp"); },
                   "page 2.ulkp is missing"},
        BrokenCase{"BadPageName", [](const fs::path& b) { Write(b / "pages/01.ulkp", "x"); },
                   "pages/01.ulkp"},
        BrokenCase{"ContentsPageOutOfRange",
                   [](const fs::path& b) { Write(b / "contents.txt", "1\t0\t9\tToo far\n"); },
                   "contents.txt:1"},
        BrokenCase{"ContentsParentLater",
                   [](const fs::path& b) { Write(b / "contents.txt", "1\t2\t1\tA\n2\t0\t1\tB\n"); },
                   "parentId"},
        BrokenCase{"ContentsTooFewFields",
                   [](const fs::path& b) { Write(b / "contents.txt", "1\t0\t1\n"); },
                   "contents.txt:1"},
        BrokenCase{"IndexBadPage",
                   [](const fs::path& b) { Write(b / "index.txt", "word\tseven\tx\n"); },
                   "index.txt:1"},
        BrokenCase{
            "CaptionWithComma",
            [](const fs::path& b) { Write(b / "pictures.txt", "1\timages/red.png\tRed, box\n"); },
            "commas"},
        BrokenCase{
            "UnknownType",
            [](const fs::path& b) { Write(b / "pictures.txt", "1\timages/red.png\tRed\tGIF\n"); },
            "unknown picture type"},
        BrokenCase{"ImageOutsideTheFolder",
                   [](const fs::path& b) {
                       // The file outside is a real PNG, so the path alone is the ground for
                       // refusal, not a missing or unreadable image.
                       fs::copy(b / "images/red.png", b.parent_path() / "outside.png");
                       Write(b / "pictures.txt", "1\t../outside.png\tOut\n");
                   },
                   "inside the book folder"},
        BrokenCase{"NotAnImage",
                   [](const fs::path& b) {
                       // The name ends in .png but the bytes begin like a GIF, so the case passes
                       // only if the content is looked at and not just the name.
                       Write(b / "images/fake.png", "GIF89a");
                       Write(b / "pictures.txt", "1\timages/fake.png\tFake\n");
                   },
                   "not a PNG or JPEG"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// What the importer reads is published to anyone who asks, so nothing in the
// folder may lead out of it. Links are refused wherever they point, inside the
// folder too: a copy or an archive of the folder may point them anywhere.
fs::path Outside(const fs::path& book, const std::string& name, const std::string& text) {
    const fs::path path = book.parent_path() / name;
    Write(path, text);
    return path;
}

// Puts a link to target where the book's file or folder name was.
void LinkInstead(const fs::path& book, const std::string& name, const fs::path& target) {
    // The old name must go first, since creating a link fails where something exists. remove_all
    // takes files and whole folders, and does not mind a name that is absent, as index.txt is in
    // the fixture. A relative target is resolved from the folder holding the link: "2.ulkp" put at
    // pages/1.ulkp means pages/2.ulkp.
    fs::remove_all(book / name);
    fs::create_symlink(target, book / name);
}

// Moves the book's name out beside the folder and links to it from inside.
void MoveOutAndLink(const fs::path& book, const std::string& name) {
    // Only the last part of the name is kept, so images/red.png moves to red.png beside the book.
    // The content stays whole and reachable through the link, which leaves the link itself as the
    // only thing to refuse.
    const fs::path outside = book.parent_path() / fs::path(name).filename();
    fs::rename(book / name, outside);
    fs::create_symlink(outside, book / name);
}

// Runs the same test body with links and other things that are not plain files. The messages name
// the link and not its target. DanglingIndexLink matters because index.txt may be absent: a link
// that leads nowhere must not be taken for a book without an index.
INSTANTIATE_TEST_SUITE_P(
    Links, BrokenFolderTest,
    testing::Values(
        BrokenCase{"PageLinkToAFileOutside",
                   [](const fs::path& b) {
                       LinkInstead(b, "pages/1.ulkp", Outside(b, "secret", "root:x:0:0"));
                   },
                   "pages/1.ulkp: is a symbolic link"},
        BrokenCase{"PageLinkToASystemFile",
                   [](const fs::path& b) { LinkInstead(b, "pages/1.ulkp", "/etc/passwd"); },
                   "pages/1.ulkp: is a symbolic link"},
        BrokenCase{"PageLinkToAnotherPage",
                   [](const fs::path& b) { LinkInstead(b, "pages/1.ulkp", "2.ulkp"); },
                   "pages/1.ulkp: is a symbolic link"},
        BrokenCase{"LinkChainLeavingTheFolder",
                   [](const fs::path& b) {
                       // Two steps: pages/1.ulkp leads to ../hop, which is book/hop and still
                       // inside, and hop leads to the file outside.
                       fs::create_symlink(Outside(b, "secret", "x"), b / "hop");
                       LinkInstead(b, "pages/1.ulkp", "../hop");
                   },
                   "pages/1.ulkp: is a symbolic link"},
        BrokenCase{"DanglingPageLink",
                   [](const fs::path& b) { LinkInstead(b, "pages/1.ulkp", "nowhere.ulkp"); },
                   "pages/1.ulkp: is a symbolic link"},
        BrokenCase{"PagesFolderLink", [](const fs::path& b) { MoveOutAndLink(b, "pages"); },
                   "pages: is a symbolic link"},
        BrokenCase{"DescriptionLink",
                   [](const fs::path& b) {
                       LinkInstead(b, "book.txt", Outside(b, "book.txt", "Title: Other\n"));
                   },
                   "book.txt: is a symbolic link"},
        BrokenCase{"ContentsLink", [](const fs::path& b) { MoveOutAndLink(b, "contents.txt"); },
                   "contents.txt: is a symbolic link"},
        BrokenCase{"DanglingIndexLink",
                   [](const fs::path& b) { LinkInstead(b, "index.txt", "nowhere"); },
                   "index.txt: is a symbolic link"},
        BrokenCase{"PicturesListLink", [](const fs::path& b) { MoveOutAndLink(b, "pictures.txt"); },
                   "pictures.txt: is a symbolic link"},
        BrokenCase{"ImageLink", [](const fs::path& b) { MoveOutAndLink(b, "images/red.png"); },
                   "pictures.txt:1: the image file images/red.png: is a symbolic link"},
        BrokenCase{"ImagesFolderLink", [](const fs::path& b) { MoveOutAndLink(b, "images"); },
                   "its folder \"images\" is a symbolic link"},
        BrokenCase{"DotDotThatStaysInside",
                   [](const fs::path& b) {
                       // The path resolves to the fixture's own red.png, yet it is refused: ".."
                       // is not allowed even where the result stays inside.
                       Write(b / "pictures.txt", "1\timages/../images/red.png\tRed\n");
                   },
                   "no \"..\""},
        BrokenCase{"AbsoluteImagePath",
                   [](const fs::path& b) {
                       Write(b / "pictures.txt",
                             "1\t" + (b / "images/red.png").string() + "\tRed\n");
                   },
                   "must be a path inside the book folder"},
        BrokenCase{"NamedPipeAsPage",
                   [](const fs::path& b) {
                       // Opening a pipe for reading normally waits for a writer, so if the
                       // importer opened it that way this case would hang and not fail. The page
                       // has to be removed first because mkfifo refuses an existing name.
                       fs::remove(b / "pages/1.ulkp");
                       // ASSERT_EQ returns only from this lambda; the test body then still runs
                       // the import.
                       ASSERT_EQ(::mkfifo((b / "pages/1.ulkp").c_str(), 0600), 0);
                   },
                   "pages/1.ulkp: is not a regular file"},
        BrokenCase{"FolderAsContents",
                   [](const fs::path& b) {
                       fs::remove(b / "contents.txt");
                       fs::create_directory(b / "contents.txt");
                   },
                   "contents.txt: is not a regular file"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// A NUL ends a name for the system, so a name like "..\0" would pass the
// check for ".." and open the parent. Each name below would have read a
// picture the folder does not hold; all are refused before anything is read.
void PictureNamed(const fs::path& book, const std::string& name) {
    // Puts a real picture beside the book, so a name that did climb out would find something to
    // import. The name is a std::string and its NULs reach pictures.txt; the callers need the s
    // suffix on their literals, as a plain literal would end at the first NUL.
    fs::copy(book / "images/red.png", book.parent_path() / "secret.png");
    Write(book / "pictures.txt", "1\t" + name + "\tLeaked\n");
}

INSTANTIATE_TEST_SUITE_P(
    HostileNames, BrokenFolderTest,
    testing::Values(
        BrokenCase{"NulAfterDotDot", [](const fs::path& b) { PictureNamed(b, "..\0/secret.png"s); },
                   "pictures.txt:1: the image file name holds a control character"},
        BrokenCase{"NulAfterDotDotTwice",
                   [](const fs::path& b) { PictureNamed(b, "images/..\0/..\0/secret.png"s); },
                   "pictures.txt:1: the image file name holds a control character"},
        BrokenCase{"NulInAName",
                   [](const fs::path& b) {
                       // A file called "a" exists, so "a\0b" cut at its NUL would open it and the
                       // import would go through.
                       fs::copy(b / "images/red.png", b / "a");
                       PictureNamed(b, "a\0b"s);
                   },
                   "pictures.txt:1: the image file name holds a control character"},
        BrokenCase{"NulAsAName", [](const fs::path& b) { PictureNamed(b, "images/\0"s); },
                   "pictures.txt:1: the image file name holds a control character"},
        BrokenCase{"ControlCharacter",
                   [](const fs::path& b) {
                       // The file exists under exactly this name, so the refusal comes from the
                       // character and not from a missing image.
                       fs::copy(b / "images/red.png", b / "images/red\x01.png");
                       PictureNamed(b, "images/red\x01.png");
                   },
                   "pictures.txt:1: the image file name holds a control character"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Whoever runs the import names the folder; it may be a link itself.
TEST(ReadBookFolder, ReadsAFolderReachedThroughALink) {
    TemporaryFolder folder;
    fs::create_directory_symlink(FixturePath("small-book"), folder.Path() / "current");
    std::vector<std::string> notes;
    EXPECT_EQ(ReadBookFolder(folder.Path() / "current", notes).pages.size(), 5u);
}

// InsideFolder, which every file of a book folder or an HTML folder is read
// through: what a path may name, and a listing that fails. The fixture is a
// folder with a file "a" and a folder "x", beside a secret.
class InsideFolder : public testing::Test {
protected:
    // The files are made first and the folder opened after them. book_ is an optional because
    // members are built before this body runs, when there is no folder to open yet.
    InsideFolder() {
        fs::create_directories(folder_.Path() / "book/x");
        Write(folder_.Path() / "secret", "SECRET");
        Write(folder_.Path() / "book/a", "A");
        Write(folder_.Path() / "book/x/y", "Y");
        book_.emplace(::open((folder_.Path() / "book").c_str(), O_RDONLY | O_DIRECTORY));
    }

    // Declared before book_, so the descriptor is destroyed before the folder it refers to.
    TemporaryFolder folder_;
    std::optional<FileDescriptor> book_;
};

struct HostilePath {
    const char* name;
    std::string path;
};

void PrintTo(const HostilePath& row, std::ostream* out) {
    *out << row.name;
}

// Takes the prepared folder from InsideFolder and the row from WithParamInterface, so the TEST_F
// and the table share one set of files.
class HostilePathTest : public InsideFolder, public testing::WithParamInterface<HostilePath> {};

// The system reads a name only up to a NUL: "..\0" would open the parent, and
// "a\0b" the file a. Each is refused whoever calls, before anything is opened.
TEST_P(HostilePathTest, IsRefusedForItsNulByte) {
    try {
        const std::optional<std::string> bytes =
            ReadInside(book_->Get(), GetParam().path, 1024, "where");
        // Both ways of returning are failures: bytes mean that a file was read, and an empty
        // optional that the path was taken for a file that is not there. The bytes are shown, so a
        // read of the file outside would print "read SECRET".
        ADD_FAILURE() << (bytes ? "read " + *bytes : "taken for a missing file");
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "where: must be a path inside the book folder (no NUL byte)");
    }
}

// Cut at their NULs, the rows would lead to things that exist: the secret beside the book, the
// file a, the folder x and the file x/y. A mere "no such file" therefore cannot pass for the
// refusal.
INSTANTIATE_TEST_SUITE_P(Table, HostilePathTest,
                         testing::Values(HostilePath{"ClimbsOut", "..\0/secret"s},
                                         HostilePath{"ClimbsOutFromAFolder", "x/..\0/..\0/secret"s},
                                         HostilePath{"CutsAName", "a\0b"s},
                                         HostilePath{"IsAName", "x/\0"s},
                                         HostilePath{"EndsAPath", "x/y\0"s}),
                         [](const testing::TestParamInfo<HostilePath>& info) {
                             return std::string(info.param.name);
                         });

// Takes the place of readdir and fails on the first call. errno is set along with the null result,
// since that is all that tells a failure from the end of a listing.
dirent* FailingRead(DIR*) {
    errno = EIO;
    return nullptr;
}

// readdir ends a listing and fails the same way but for errno: a failure
// must not pass for a folder that holds fewer files.
TEST_F(InsideFolder, AListingThatFailsIsAnErrorNotAShorterList) {
    try {
        const std::vector<std::string> names = NamesIn(*book_, "book", FailingRead);
        ADD_FAILURE() << names.size() << " names";
    } catch (const ImportError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "book: cannot list it (" + std::string(strerror(EIO)) + ")");
    }
    // Without the third argument the real listing runs on the same descriptor. "." and ".." are
    // left out, and so is x/y, because the listing does not go down into folders.
    EXPECT_EQ(NamesIn(*book_, "book").size(), 2u); // a and x
}

TEST(LibraryStore, RemovingABookRemovesItsPagesPicturesAndUserData) {
    TemporaryFolder folder;
    const fs::path database = folder.Path() / "library.db";
    LibraryStore::Create(database);
    LibraryStore store(database);
    std::vector<std::string> notes;
    const int first = store.AddBook(ReadBookFolder(FixturePath("small-book"), notes));
    // ASSERT, because the next line dereferences what FindUser returns.
    ASSERT_TRUE(store.AddUser("alice", "hash"));
    const std::int64_t alice = store.FindUser("alice")->id;
    store.SetHighlights(alice, first, 1, "1,2,@@");
    store.StoreNote(alice, first, 1, 1, "note");

    EXPECT_TRUE(store.RemoveBook(first));
    // Removing a book that is gone is reported by the result and does not throw.
    EXPECT_FALSE(store.RemoveBook(first));
    EXPECT_FALSE(store.PageCount(first));
    EXPECT_FALSE(store.PictureExists(first, 1, 1));
    EXPECT_TRUE(store.CandidatePages(first, "quick").empty());
    // A new book never takes the number of a removed one.
    const int second = store.AddBook(ReadBookFolder(FixturePath("small-book"), notes));
    EXPECT_GT(second, first);
    // Highlights and notes are asked for by user, book and page. The new book has the same pages
    // as the removed one, and alice must find none of her old entries in it.
    EXPECT_EQ(store.Highlights(alice, second, 1), "");
    EXPECT_FALSE(store.Note(alice, second, 1, 1));
}

TEST(LibraryStore, RefusesAUserNameThatDiffersOnlyInLetterCase) {
    TemporaryFolder folder;
    const fs::path database = folder.Path() / "library.db";
    LibraryStore::Create(database);
    LibraryStore store(database);
    // The first letter takes two bytes, and its capital differs in the second one: A9 against 89.
    // Folding only the ASCII letters would miss that and let the second name in.
    ASSERT_TRUE(store.AddUser("\xC3\xA9mile", "hash"));   // "émile" in UTF-8
    EXPECT_FALSE(store.AddUser("\xC3\x89mile", "other")); // "Émile"
    EXPECT_FALSE(store.AddUser("\xC3\xA9MILE", "other"));
    EXPECT_TRUE(store.AddUser("\xC3\xA8mile", "other")); // "èmile" is another letter
    // The name comes back as it was stored, not as it was asked for.
    EXPECT_EQ(store.UserNameIgnoringCase("\xC3\x89MILE"), "\xC3\xA9mile");
    // The refused attempts came with another hash, which must not have replaced the first.
    EXPECT_EQ(store.FindUser("\xC3\xA9mile")->passwordHash, "hash");
}

TEST(LibraryStore, RefusesToCreateOverAFileAndToOpenNothing) {
    TemporaryFolder folder;
    const fs::path database = folder.Path() / "library.db";
    LibraryStore::Create(database);
    // Create works only where no file exists yet, and opening only where one does, so Create has
    // to come first.
    EXPECT_THROW(LibraryStore::Create(database), StoreError);
    EXPECT_THROW(LibraryStore(folder.Path() / "missing.db"), StoreError);
}

TEST(LibraryStore, RefusesALibraryOfANewerSchema) {
    TemporaryFolder folder;
    const fs::path database = folder.Path() / "library.db";
    LibraryStore::Create(database);
    {
        // Writes past LibraryStore to change SQLite's user_version, a number kept in the database
        // file for the application's use. The block ends the life of raw before the store opens
        // the same file.
        const auto raw = Database::Open(database, Database::OpenMode::MustExist);
        raw->Execute("PRAGMA user_version = 99");
    }
    // The braces are needed: LibraryStore(database) as a statement would declare a new variable
    // named database and not open the file.
    EXPECT_THROW(LibraryStore{database}, StoreError);
}

} // namespace
} // namespace ulklibrary
