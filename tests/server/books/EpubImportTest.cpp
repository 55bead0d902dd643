// Importing EPUB files: the fixture books the tests build, hostile archives,
// and the real books of the live-manual-epub package.
#include "page/CHTMLTokenizer.h"
#include "server/books/BookFolderReader.h"
#include "server/books/BookImport.h"
#include "server/books/EpubReader.h"
#include "server/books/HtmlParser.h"
#include "server/books/VisibleText.h"
#include "server/books/ZipArchive.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/TestLibrary.h"
#include "text/Utf8.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <regex>
#include <set>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;
using test::EpubFixture;
using test::TemporaryFolder;

// The return value is built before the temporary folder is destroyed, so the book has to be
// complete in memory when ReadBook returns; the caller gets no file to go back to.
BookData Import(const EpubFixture& epub, ImportReport& report) {
    TemporaryFolder folder;
    return ReadBook(epub.Write(folder.Path() / "book.epub"), nullptr, report);
}

// For tests that look at the book alone; the warnings and counts go away with the local report.
BookData Import(const EpubFixture& epub) {
    ImportReport report;
    return Import(epub, report);
}

// The page that holds text, or -1.
int PageHolding(const BookData& book, const std::string& text) {
    // The search runs over visible text, so tags between two words do not hide a match. It starts
    // at the title page: in the unchanged fixture "Chapter One" gives 0, not 1, because the title
    // page links to that chapter by name.
    for (std::size_t page = 0; page < book.pages.size(); ++page)
        if (VisibleText(book.pages[page]).find(text) != std::string::npos)
            return static_cast<int>(page);
    // Callers assert a lower bound on the result before they use it as an index.
    return -1;
}

// Every page link of the book leads to one of its pages, and no text
// between two tags is longer than the reader keeps.
void ExpectReadableMarkup(const BookData& book) {
    // The digits end at a "#", so "href=page2#end" yields 2. Links such as "href=picture1" do not
    // match and are not checked here.
    const std::regex pageLink("href=page([0-9]+)");
    for (std::size_t page = 0; page < book.pages.size(); ++page) {
        const std::string& markup = book.pages[page];
        // A default-constructed regex iterator serves as the end of the search.
        for (std::sregex_iterator link(markup.begin(), markup.end(), pageLink), end; link != end;
             ++link)
            EXPECT_LT(std::stoul((*link)[1]), book.pages.size()) << "page " << page;
        // A new tokenizer for each page, so that a tag left open on one page cannot change how the
        // next is read.
        CHTMLTokenizer tokenizer;
        tokenizer.Reset();
        tokenizer.SetInput(markup.data(), static_cast<unsigned int>(markup.size()));
        HTMLToken token;
        for (int kind = tokenizer.NextToken(token); kind != TokenEnd;
             kind = tokenizer.NextToken(token)) {
            if (kind == TokenText) {
                // The bound is strict: a piece of 511 characters passes, one of 512 fails.
                EXPECT_LT(token.characters, 512) << "page " << page;
            }
            // Checked for each token, not text alone, so a closing tag the reader does not know
            // fails the page that holds it.
            EXPECT_NE(kind, TokenUnknownEndTag) << "page " << page;
        }
    }
}

// The fixture is imported unchanged, which makes this the baseline: the other tests alter one part
// of the same book and lean on the page numbers, ids and titles fixed here.
TEST(EpubImport, ReadsTheFixtureBook) {
    ImportReport report;
    const BookData book = Import(EpubFixture(), report);
    EXPECT_EQ(book.title, "The Fixture Book");
    EXPECT_EQ(book.author, "Ann Writer");
    ASSERT_EQ(book.pages.size(), 3u); // title page, one page per chapter
    ExpectReadableMarkup(book);

    // The title page names the book and leads to the first chapter.
    EXPECT_EQ(VisibleText(book.pages[0]), "The Fixture Book Ann Writer Chapter One");
    EXPECT_NE(book.pages[0].find("<A href=page1>"), std::string::npos);

    // Text in UTF-8, entities decoded, spacing kept.
    EXPECT_NE(VisibleText(book.pages[1])
                  .find("The quick brown fox & \xE2\x80\x9C"
                        "curly\xE2\x80\x9D quotes\xE2\x80\xA6"),
              std::string::npos)
        << book.pages[1];
    // The blank after the bold word has to stand outside the closing tag; it parts "quick" from
    // the word that follows.
    EXPECT_NE(book.pages[1].find("<B>quick</B> "), std::string::npos);
    // A link to another chapter leads to its page; one outside stays text.
    EXPECT_NE(book.pages[1].find("<A href=page2#end>the end</A> "), std::string::npos);
    // The place named by the link above must exist on the target page, inside the paragraph that
    // carries the id, or "page2#end" would have nowhere to go.
    EXPECT_NE(book.pages[2].find("<P><TARGET end>The end."), std::string::npos) << book.pages[2];
    EXPECT_NE(VisibleText(book.pages[1]).find("or the web."), std::string::npos);
    // The words of the outside link are kept, as the line before checks, while its address must
    // not appear anywhere in the page's markup.
    EXPECT_EQ(book.pages[1].find("example.org"), std::string::npos);

    // The contents tree keeps its depth.
    ASSERT_EQ(book.contents.size(), 3u);
    // Entries stand in reading order, parents before their children. A parentId of 0 marks the top
    // level; otherwise it holds the id of the entry above.
    EXPECT_EQ(book.contents[0].title, "Chapter One");
    EXPECT_EQ(book.contents[0].page, 1);
    EXPECT_EQ(book.contents[1].title, "A section");
    EXPECT_EQ(book.contents[1].parentId, book.contents[0].id);
    EXPECT_EQ(book.contents[2].parentId, 0);
    EXPECT_EQ(book.contents[2].page, 2);

    // The figure's picture belongs to its page, with the caption (its comma
    // made a low quotation mark), and the page links to it.
    ASSERT_EQ(book.pictures.size(), 1u);
    // The picture carries the number of the page that shows it, and its own number counts from 1.
    EXPECT_EQ(book.pictures[0].page, 1);
    EXPECT_EQ(book.pictures[0].number, 1);
    // The source has "A red, box"; the three bytes E2 80 9A are U+201A, which stands in for the
    // comma.
    EXPECT_EQ(book.pictures[0].caption, "A red\xE2\x80\x9A box");
    EXPECT_EQ(book.pictures[0].largeWidth, 30);
    EXPECT_NE(book.pages[1].find("<A href=picture1>"), std::string::npos);

    // The index is built from the text.
    EXPECT_TRUE(std::any_of(book.index.begin(), book.index.end(),
                            [](const IndexRow& row) { return row.word == "quick"; }));
    EXPECT_GT(report.indexWords, 5u);
    // A book with nothing wrong must import without a warning, or the warnings checked by other
    // tests would mean little.
    EXPECT_TRUE(report.warnings.empty());
}

TEST(EpubImport, ReadsTheContentsOfAnNcx) {
    EpubFixture epub;
    // Three levels nested in one another, then a return to the top. Flattened in document order
    // the entries are One, Deeper, Deepest, Two.
    epub.UseNcx("<navPoint id=\"a\"><navLabel><text>One</text></navLabel>"
                "<content src=\"text/ch1.xhtml\"/>"
                "<navPoint id=\"b\"><navLabel><text>Deeper</text></navLabel>"
                "<content src=\"text/ch1.xhtml#section\"/>"
                "<navPoint id=\"c\"><navLabel><text>Deepest</text></navLabel>"
                "<content src=\"text/ch2.xhtml#end\"/></navPoint></navPoint></navPoint>"
                "<navPoint id=\"d\"><navLabel><text>Two</text></navLabel>"
                "<content src=\"text/ch2.xhtml\"/></navPoint>");
    const BookData book = Import(epub);
    ASSERT_EQ(book.contents.size(), 4u);
    // The parents are compared with plain numbers because ids count from 1 in document order:
    // Deeper hangs under entry 1 (One), Deepest under entry 2 (Deeper).
    EXPECT_EQ(book.contents[1].parentId, 1);
    EXPECT_EQ(book.contents[2].parentId, 2);
    // The target is "ch2.xhtml#end": the fragment must not keep the entry from finding its
    // chapter's page.
    EXPECT_EQ(book.contents[2].page, 2);
    // After three levels close at once, the next entry must be back at the top and not under the
    // last open parent.
    EXPECT_EQ(book.contents[3].parentId, 0);
}

TEST(EpubImport, WithoutContentsTheHeadingsMakeThem) {
    EpubFixture epub;
    // Both steps are needed: the document is erased, and the package is rewritten with a manifest
    // of the two chapters alone, so that nothing still points to a navigation document.
    epub.files.erase("OEBPS/nav.xhtml");
    epub.files["OEBPS/content.opf"] = EpubFixture::Package(
        "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>",
        "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>");
    const BookData book = Import(epub);
    ASSERT_EQ(book.contents.size(), 3u);
    EXPECT_EQ(book.contents[0].title, "Chapter One");
    // The section's heading lies inside the first chapter, so the tree built from headings gets
    // the same shape as the one from the navigation document.
    EXPECT_EQ(book.contents[1].title, "A section");
    EXPECT_EQ(book.contents[1].parentId, 1);
    EXPECT_EQ(book.contents[2].title, "Chapter Two");
    EXPECT_EQ(book.contents[2].parentId, 0);
}

TEST(EpubImport, LongChaptersAreSplitAtParagraphsIntoPagesOfAScreenOrTwo) {
    EpubFixture epub;
    std::string body = "<h1>Long</h1>";
    // Each paragraph has its own id and number, so a test can find it after the split. At about
    // 135 characters each, the sixty make some 8,100 characters.
    for (int i = 0; i < 60; ++i)
        body += "<p id=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) +
                " has words enough to fill a line or two of the reader's page at its usual "
                "size, and a few more to make it a real paragraph.</p>";
    // The link stands at the end of the chapter and leads back to its middle, so the split has to
    // turn a link within one document into a link between pages.
    body += "<p>Back to <a href=\"#p30\">paragraph thirty</a>.</p>";
    epub.files["OEBPS/text/ch1.xhtml"] = EpubFixture::Xhtml(body);
    const BookData book = Import(epub);
    ExpectReadableMarkup(book);
    const int last = PageHolding(book, "Paragraph 59 has");
    // With at most 3,200 characters a page, some 8,100 need three pages or more. Page 0 is the
    // title page, so the last paragraph is on page 3 or later.
    ASSERT_GT(last, 2);
    // The title page is left out, as it is short by nature. The last page is included: even the
    // remainder has to be longer than 1,000.
    for (int page = 1; page <= last; ++page) {
        // size() counts bytes, which for this text of plain ASCII source is as good as counting
        // characters.
        const std::size_t length = VisibleText(book.pages[page]).size();
        EXPECT_GT(length, 1000u) << page;
        EXPECT_LE(length, 3200u) << page;
        // Each page starts with a paragraph or heading: none is cut.
        EXPECT_TRUE(book.pages[page].rfind("<P>", 0) == 0 || book.pages[page].rfind("<H", 0) == 0);
    }
    // The link leads to the paragraph's place on its page.
    const int target = PageHolding(book, "Paragraph 30 has");
    // The link needs both parts: the page that the split gave paragraph 30, found by search and
    // not assumed, and the place on it.
    EXPECT_NE(book.pages[last].find("<A href=page" + std::to_string(target) + "#p30>"),
              std::string::npos);
    EXPECT_NE(book.pages[target].find("<P><TARGET p30>Paragraph 30 has"), std::string::npos)
        << book.pages[target];
}

// The GIF holds zero bytes, so its string is built with an explicit length of 35; without it the
// string would end at the first zero. The drawings are added once as a file and once inline.
TEST(EpubImport, ReadsGifPicturesAndSvgDrawings) {
    EpubFixture epub;
    // One red pixel.
    epub.files["OEBPS/images/dot.gif"] =
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                    35);
    // No width, height or view box, so the import has to choose a size by itself.
    epub.files["OEBPS/images/drawing.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    epub.files["OEBPS/text/ch2.xhtml"] = EpubFixture::Xhtml(
        "<h1>Chapter Two</h1><p><img src=\"../images/dot.gif\" alt=\"A dot\"/></p>"
        "<p><img src=\"../images/drawing.svg\" alt=\"Drawn\"/></p>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>inline</text></svg><p>After.</p>");
    ImportReport report;
    const BookData book = Import(epub, report);
    // Three pictures of chapter two come after the red box of chapter one, which the fixture still
    // holds; that is why the dot is at index 1.
    ASSERT_EQ(book.pictures.size(), 4u);
    const PictureRecord& dot = book.pictures[1];
    EXPECT_EQ(dot.page, 2);
    EXPECT_EQ(dot.caption, "A dot");
    EXPECT_EQ(dot.largeWidth, 1);
    // In a 24-bit bitmap file with the usual headers of 14 and 40 bytes, pixels start at byte 54
    // and are stored blue, green, red. Byte 56 is therefore the first pixel's red and byte 54 its
    // blue.
    EXPECT_EQ(static_cast<unsigned char>(dot.largeBitmap[56]), 255); // red
    EXPECT_EQ(static_cast<unsigned char>(dot.largeBitmap[54]), 0);
    // Drawings that name no size take a browser's default one.
    EXPECT_EQ(book.pictures[2].caption, "Drawn");
    EXPECT_EQ(book.pictures[2].largeWidth, 300);
    EXPECT_EQ(book.pictures[2].largeHeight, 150);
    // The inline drawing has neither a title nor a description, so its label alone becomes the
    // caption. It is number 3 on its page although it is the fourth picture of the book: numbers
    // restart with each page.
    EXPECT_EQ(book.pictures[3].caption, "Picture 3");
    // The word "inline" must be missing here: text within a drawing belongs to the picture and not
    // to the page.
    EXPECT_EQ(VisibleText(book.pages[2]),
              "Chapter Two Picture 1: A dot Picture 2: Drawn Picture 3 After.");
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
}

// One spoiled book for each row. The fixture is sound until spoil changes it, so the refusal can
// be put down to that one change.
struct HostileCase {
    const char* name;
    std::function<void(EpubFixture&)> spoil;
    // A part of the expected message, not the whole, so the wording around it may change.
    const char* reason;
};

class HostileEpubTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileEpubTest, IsRefusedNamingTheFileAndTheReason) {
    EpubFixture epub;
    GetParam().spoil(epub);
    TemporaryFolder folder;
    const fs::path file = epub.Write(folder.Path() / "hostile.epub");
    ImportReport report;
    try {
        // ReadBook must throw. An exception of another type is not caught below and fails the test
        // too, so a crash deep in a library does not pass for a refusal.
        ReadBook(file, nullptr, report);
        ADD_FAILURE() << "imported";
    } catch (const ImportError& error) {
        const std::string message = error.what();
        // The person importing may have given many files, so the message has to carry the full
        // path of the one at fault as well as the reason.
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
}

// A PNG header that claims a picture of 8000 x 8000 pixels.
std::string HugePng() {
    // Starts from a real one-pixel PNG so that the file is recognised as a picture and gets as far
    // as the size check.
    std::string png = EpubFixture::RedPng(1, 1);
    // Two big-endian numbers of four bytes, each 0x1F40, that is 31 * 256 + 64 = 8000. The length
    // is given because the bytes include zeros.
    const std::string size("\x00\x00\x1F\x40\x00\x00\x1F\x40", 8);
    // A PNG begins with 8 bytes of signature, then 4 of chunk length and 4 of chunk type, so width
    // and height lie at bytes 16 to 23.
    return png.replace(16, 8, size);
}

// The divs are left open on purpose: depth grows with each opening tag, and the text "deep" ends
// up inside the innermost one.
std::string NestedDivs(int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i)
        body += "<div>";
    return EpubFixture::Xhtml(body + "deep");
}

const std::string kChapterOne = "OEBPS/text/ch1.xhtml";
const std::string kPackage = "OEBPS/content.opf";

// The last argument names each test after its row. GoogleTest wants such names unique and made of
// letters, digits and underscores, so a new row's name must follow that.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileEpubTest,
    testing::Values(
        HostileCase{"NoContainer", [](EpubFixture& e) { e.files.erase("META-INF/container.xml"); },
                    "not an EPUB"},
        HostileCase{"ContainerEscapes",
                    [](EpubFixture& e) {
                        // The path in a container is taken from the root of the archive, so a
                        // single ".." already leaves it.
                        e.files["META-INF/container.xml"] =
                            "<container><rootfiles><rootfile full-path=\"../content.opf\"/>"
                            "</rootfiles></container>";
                    },
                    "escapes the archive"},
        HostileCase{"MalformedPackage",
                    [](EpubFixture& e) { e.files[kPackage] = "<package><metadata>"; },
                    "malformed XML"},
        HostileCase{"NoSpine",
                    [](EpubFixture& e) {
                        std::string& opf = e.files[kPackage];
                        // The count runs from the start of "<spine" to the end of "</spine>"; the
                        // 8 is the length of that closing tag. The package stays well-formed, so
                        // the refusal is about the spine and not the XML.
                        opf.erase(opf.find("<spine"),
                                  opf.find("</spine>") + 8 - opf.find("<spine"));
                    },
                    "no spine"},
        HostileCase{"EmptySpine",
                    [](EpubFixture& e) {
                        // The spine is present but empty, which has its own reason, apart from a
                        // package with no spine.
                        e.files[kPackage] =
                            EpubFixture::Package("<item id=\"c1\" href=\"text/ch1.xhtml\" "
                                                 "media-type=\"application/xhtml+xml\"/>",
                                                 "");
                    },
                    "lists no document"},
        HostileCase{"EverySpineDocumentMissing",
                    [](EpubFixture& e) {
                        // Both chapters must go: when one of them is missing the import warns and
                        // carries on, and with none left it refuses, naming the first.
                        e.files.erase(kChapterOne);
                        e.files.erase("OEBPS/text/ch2.xhtml");
                    },
                    "text/ch1.xhtml is missing, as is every other"},
        HostileCase{"ManifestEscapes",
                    [](EpubFixture& e) {
                        // Paths in the manifest start from the package's folder, OEBPS. The first
                        // ".." reaches the root of the archive and the second climbs out of it.
                        e.files[kPackage] =
                            EpubFixture::Package("<item id=\"c1\" href=\"../../etc/passwd\" "
                                                 "media-type=\"application/xhtml+xml\"/>",
                                                 "<itemref idref=\"c1\"/>");
                    },
                    "outside the archive"},
        HostileCase{"EntryNameEscapes", [](EpubFixture& e) { e.files["../../evil.xhtml"] = "x"; },
                    "escapes the archive"},
        HostileCase{"AbsoluteEntryName", [](EpubFixture& e) { e.files["/etc/evil"] = "x"; },
                    "escapes the archive"},
        HostileCase{"ChapterNotUtf8",
                    [](EpubFixture& e) { e.files[kChapterOne] = EpubFixture::Xhtml("caf\xE9"); },
                    "text/ch1.xhtml: not UTF-8"},
        HostileCase{"ChapterWithNul",
                    [](EpubFixture& e) { e.files[kChapterOne] = std::string("<p>a\0b</p>", 10); },
                    "NUL"},
        HostileCase{"NestingTooDeep",
                    [](EpubFixture& e) { e.files[kChapterOne] = NestedDivs(5000); },
                    "nested more than"},
        HostileCase{"ImageOutsideTheBook",
                    [](EpubFixture& e) {
                        // Seen from OEBPS/text, the first two ".." lead to the root and the third
                        // goes past it, so this is the shortest climb that leaves the book.
                        e.files[kChapterOne] =
                            EpubFixture::Xhtml("<img src=\"../../../outside.png\" alt=\"x\"/>");
                    },
                    "lies outside the book"},
        HostileCase{"ImageMissing", [](EpubFixture& e) { e.files.erase("OEBPS/images/red.png"); },
                    "images/red.png: missing"},
        HostileCase{"NotAnImage",
                    [](EpubFixture& e) { e.files["OEBPS/images/red.png"] = "no picture"; },
                    "images/red.png: not a PNG, JPEG or GIF"},
        HostileCase{"HugeImage",
                    [](EpubFixture& e) { e.files["OEBPS/images/red.png"] = HugePng(); },
                    "too large"},
        HostileCase{"ZipBomb",
                    [](EpubFixture& e) {
                        // 3 << 20 is 3,145,728 blanks, which deflate to a tiny fraction of that,
                        // so the entry trips the limit on how far data may expand.
                        e.files[kChapterOne] = EpubFixture::Xhtml(std::string(3 << 20, ' '));
                    },
                    "zip bomb"},
        HostileCase{"NoTextAtAll",
                    [](EpubFixture& e) {
                        // Both chapters are emptied, one completely and one down to a blank
                        // paragraph. The title page the import makes itself must not count as
                        // text.
                        e.files[kChapterOne] = EpubFixture::Xhtml("");
                        e.files["OEBPS/text/ch2.xhtml"] = EpubFixture::Xhtml("<p> </p>");
                    },
                    "holds no text"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Our own caps and walks, where a book goes past them: what is cut is
// warned of, naming the cap, and nothing is left out without a word.
struct QuietLimitCase {
    const char* name;
    std::function<void(EpubFixture&)> change;
    // Gets the report along with the book, since each cut has to show in both: the shortened value
    // and the warning about it.
    std::function<void(const BookData&, const ImportReport&)> check;
};

// GoogleTest finds this overload by the type of its argument and shows a row by name in failures,
// in place of its raw bytes.
void PrintTo(const QuietLimitCase& row, std::ostream* out) {
    *out << row.name;
}

class QuietLimitTest : public testing::TestWithParam<QuietLimitCase> {};

TEST_P(QuietLimitTest, CutsOnlyWithAWarning) {
    EpubFixture epub;
    GetParam().change(epub);
    ImportReport report;
    const BookData book = Import(epub, report);
    GetParam().check(book, report);
}

// Changes the first match alone. It returns void because ASSERT_NE needs that, and a text not
// found fails the test, so a row cannot pass quietly on an unchanged fixture when the fixture's
// wording moves on.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// One warning holding the part is enough, whatever others there are; the part is printed on
// failure, since the list itself is not.
void ExpectWarning(const ImportReport& report, const std::string& part) {
    EXPECT_TRUE(std::any_of(
        report.warnings.begin(), report.warnings.end(),
        [&](const std::string& warning) { return warning.find(part) != std::string::npos; }))
        << part;
}

// Longer than the cap of 200 the rows check, and made of ASCII, so that bytes and characters are
// the same count and size() can be compared with 200.
const std::string kLongText(300, 'x');
const std::string kNavigation = "OEBPS/nav.xhtml";

INSTANTIATE_TEST_SUITE_P(
    Table, QuietLimitTest,
    testing::Values(
        QuietLimitCase{
            "LongTitle",
            [](EpubFixture& e) { Replace(e.files[kPackage], "The Fixture Book", kLongText); },
            [](const BookData& book, const ImportReport& report) {
                // The cut is exact: the first 200 characters with no ellipsis or other mark added.
                EXPECT_EQ(book.title, kLongText.substr(0, 200));
                ExpectWarning(report, "the title is longer than 200 characters; cut to that");
            }},
        QuietLimitCase{
            "LongContentsTitle",
            [](EpubFixture& e) { Replace(e.files[kNavigation], "Chapter Two", kLongText); },
            [](const BookData& book, const ImportReport& report) {
                ASSERT_EQ(book.contents.size(), 3u);
                EXPECT_EQ(book.contents[2].title.size(), 200u);
                // Long titles share one warning that begins with their number; here one title was
                // lengthened, hence "1".
                ExpectWarning(report, "1 contents titles are longer than 200");
            }},
        QuietLimitCase{
            "LongCaption",
            [](EpubFixture& e) { Replace(e.files[kChapterOne], "A red, box", kLongText); },
            [](const BookData& book, const ImportReport& report) {
                ASSERT_EQ(book.pictures.size(), 1u);
                EXPECT_EQ(book.pictures[0].caption.size(), 200u);
                ExpectWarning(report, "1 picture captions are longer than 200");
            }},
        QuietLimitCase{"ContentsEntryWithoutATitle",
                       [](EpubFixture& e) {
                           // The new entry has a valid target and no text, so the missing title is
                           // the one reason to drop it.
                           Replace(e.files[kNavigation], "</ol></nav>",
                                   "<li><a href=\"text/ch2.xhtml#end\"></a></li></ol></nav>");
                       },
                       [](const BookData& book, const ImportReport& report) {
                           // Still the fixture's three entries; a fourth would mean the nameless
                           // one was kept.
                           EXPECT_EQ(book.contents.size(), 3u);
                           ExpectWarning(report, "1 contents entries have no title; left out");
                       }},
        QuietLimitCase{"NavigationAfterManyElements",
                       [](EpubFixture& e) {
                           std::string many;
                           // The loop runs from 0 to 100000 inclusive, which puts 100,001
                           // paragraphs in front of the navigation.
                           for (int i = 0; i <= 100000; ++i)
                               many += "<p>x</p>";
                           std::string& nav = e.files[kNavigation];
                           // The navigation is moved inside a div as well, so the search has to go
                           // down into elements and not just along the top level. The next line
                           // closes that div.
                           Replace(nav, "<nav ", many + "<div><nav ");
                           Replace(nav, "</nav>", "</nav></div>");
                           // The heading of the chapter still says "Chapter Two". A navigation
                           // that was not reached would leave contents made from headings, and
                           // this changed title tells the two apart.
                           Replace(nav, "Chapter Two</a>", "The Second</a>");
                       },
                       [](const BookData& book, const ImportReport&) {
                           ASSERT_EQ(book.contents.size(), 3u);
                           EXPECT_EQ(book.contents[2].title, "The Second");
                       }}),
    [](const testing::TestParamInfo<QuietLimitCase>& info) {
        return std::string(info.param.name);
    });

TEST(EpubImport, ANonArchiveIsRefused) {
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "plain.epub";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before ReadBook opens the file.
    std::ofstream(file) << "just text";
    ImportReport report;
    EXPECT_THROW(ReadBook(file, nullptr, report), ImportError);
}

// The caps of the archive reader, small enough to test.
TEST(ZipArchive, CountsInflatedBytesAgainstItsCaps) {
    // Two entries of 3,000 bytes serve all the caps. Each cap gets an archive object of its own
    // with the other limits at their defaults, so one limit at a time is put to the test.
    EpubFixture epub;
    epub.files["a.txt"] = std::string(3000, 'a');
    epub.files["b.txt"] = std::string(3000, 'b');
    TemporaryFolder folder;
    const fs::path file = epub.Write(folder.Path() / "caps.epub");

    ZipArchive::Limits perEntry;
    perEntry.maxEntryBytes = 2000;
    ZipArchive first(file, perEntry);
    EXPECT_THROW(first.Read("a.txt"), ImportError);

    ZipArchive::Limits total;
    // The total adds up over the reads of one archive: the first entry brings it to 3,000 of
    // 5,000, the second would make 6,000 and is refused although it is small by itself.
    total.maxTotalBytes = 5000;
    ZipArchive second(file, total);
    EXPECT_EQ(second.Read("a.txt").size(), 3000u);
    EXPECT_THROW(second.Read("b.txt"), ImportError);

    ZipArchive::Limits ratio;
    ratio.ratioFloorBytes = 1000;
    // The 3,000 equal letters deflate to far fewer than 300 bytes, which is where a ratio of 10
    // would lie.
    ratio.maxRatio = 10;
    ZipArchive third(file, ratio);
    EXPECT_THROW(third.Read("a.txt"), ImportError);
    EXPECT_EQ(third.Read("mimetype"), "application/epub+zip"); // stored: ratio 1

    ZipArchive::Limits entries;
    entries.maxEntries = 3;
    // The number of entries is checked on opening, so the constructor throws before anything is
    // read.
    EXPECT_THROW(ZipArchive(file, entries), ImportError);
}

// An archive is read through the descriptor it was given, whatever takes
// its name meanwhile.
TEST(ZipArchive, ReadsTheFileItWasGivenOpen) {
    TemporaryFolder folder;
    const fs::path file = EpubFixture().Write(folder.Path() / "book.epub");
    // Opened before the name is given away: from here on the descriptor, not the path, decides
    // which file is read.
    FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(opened.Get(), 0);
    EpubFixture other;
    other.files[kChapterOne] = EpubFixture::Xhtml("<p>Another book.</p>");
    // A rename over an existing name replaces the directory entry, while the open descriptor keeps
    // the old file. Both lie in one folder, so the rename does not have to cross file systems.
    fs::rename(other.Write(folder.Path() / "other.epub"), file);

    // The descriptor is moved into the archive, so opened must not be used after this.
    ZipArchive archive(std::move(opened), file.string(), ZipArchive::Limits{});
    // The expected text comes from a new, unchanged fixture; "Another book." here would mean the
    // path had been opened again.
    EXPECT_EQ(archive.Read(kChapterOne), EpubFixture().files.at(kChapterOne));
}

// The books of Debian's live-manual-epub package, in ten languages.
TEST(EpubImport, ImportsTheLiveManualBooks) {
    const fs::path folder = "/usr/share/doc/live-manual/epub";
    std::vector<fs::path> books;
    std::error_code error;
    // The error code keeps a missing folder from throwing: the loop does not run, the list stays
    // empty and the test is skipped.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; ++entry)
        if (entry->path().extension() == ".epub")
            books.push_back(entry->path());
    if (books.empty())
        GTEST_SKIP() << "live-manual-epub is not installed";
    TemporaryFolder library;
    LibraryStore::Create(library.Path() / "library.db");
    // One store takes all the books, so the last check can tell whether adding one book disturbed
    // another.
    LibraryStore store(library.Path() / "library.db");
    for (const fs::path& file : books) {
        SCOPED_TRACE(file.string());
        ImportReport report;
        const BookData book = ReadBook(file, nullptr, report);
        // Lower bounds rather than exact counts, so that a new release of the package does not
        // break the test.
        EXPECT_GT(book.pages.size(), 50u);
        EXPECT_GT(book.contents.size(), 100u);
        EXPECT_GT(report.indexWords, 300u); // the Japanese one has few Latin words
        ExpectReadableMarkup(book);
        // Counts code points of the markup, tags included, because a byte count would be unfair to
        // scripts that take two or three bytes a letter. The title page is left out.
        for (std::size_t page = 1; page < book.pages.size(); ++page)
            EXPECT_LT(utf8::CountCodePoints(book.pages[page]), 8000u) << page;
        const int id = store.AddBook(book);
        EXPECT_EQ(store.PageCount(id), static_cast<int>(book.pages.size()));
    }
    EXPECT_EQ(store.Books().size(), books.size());
}

// The characters outside ASCII of a document's text as a reader sees it
// (text of the body but what is never shown, and image descriptions), and
// its question marks.
struct SourceCharacters {
    std::set<char32_t> characters;
    // A plain count, where the characters above are a set: a "?" is common in honest text, so only
    // its number can show that letters were turned into it.
    std::size_t questionMarks = 0;

    void Add(std::string_view utf8) {
        // Moves on by the length of each decoded character, so the loop relies on DecodeAt giving
        // a length of at least 1.
        for (std::size_t at = 0; at < utf8.size();) {
            const utf8::Decoded c = utf8::DecodeAt(utf8, at);
            // Byte order marks and no-break spaces are left out on both sides: they are spacing,
            // not letters, and the import writes no-break spaces of its own to keep the
            // indentation of code.
            if (c.codePoint >= 0x80 && c.codePoint != 0xFEFF && c.codePoint != 0xA0)
                characters.insert(c.codePoint);
            questionMarks += c.codePoint == '?';
            at += c.length;
        }
    }

    // Walks siblings in the loop and children by recursion; an element without children passes
    // null, which ends the inner walk at once.
    void AddDocument(const xmlNode* node) {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                Add(reinterpret_cast<const char*>(node->content));
            } else if (node->type == XML_ELEMENT_NODE) {
                const std::string name(reinterpret_cast<const char*>(node->name));
                // Skips the whole subtree, its descriptions included. An element whose text the
                // import does not put on a page has to be listed here, or its letters would be
                // reported as lost.
                if (name == "head" || name == "script" || name == "style" || name == "svg" ||
                    name == "template" || name == "noscript" || name == "rt" || name == "rp" ||
                    name == "label")
                    continue;
                // xmlGetProp returns a copy that the caller must free, or null when there is no
                // such attribute.
                if (xmlChar* alt = xmlGetProp(node, reinterpret_cast<const xmlChar*>("alt"))) {
                    Add(reinterpret_cast<const char*>(alt));
                    xmlFree(alt);
                }
                AddDocument(node->children);
            }
        }
    }
};

struct RealBook {
    const char* name;
    const char* path;
};

void PrintTo(const RealBook& book, std::ostream* out) {
    *out << book.name;
}

class RealBookImport : public testing::TestWithParam<RealBook> {};

// Books in Japanese, Polish and Russian keep their letters: the pages hold
// every character outside ASCII that the documents show and no other (but
// the bullet and the stand-ins for "<" and "," the pages put in), and no
// "?" that the documents lack. One pass over each book.
TEST_P(RealBookImport, KeepsEveryLetterOfTheSource) {
    const fs::path file = GetParam().path;
    if (!fs::exists(file))
        GTEST_SKIP() << file << " is not installed";
    ZipArchive archive(file, ZipArchive::Limits{});
    std::vector<std::string> warnings;
    // The source side is taken straight from the documents the outline lists, without the step
    // that makes pages, so a letter dropped in that step shows up as a difference.
    const BookOutline outline = ReadEpubOutline(archive, warnings);
    SourceCharacters source;
    for (const std::string& path : outline.documents) {
        // The tree owns its nodes, so it has to outlive the walk on the next line.
        const HtmlTree tree = ParseHtml(path, archive.Read(path));
        source.AddDocument(xmlDocGetRootElement(tree.get()));
    }
    ImportReport report;
    const BookData book = ReadBook(file, nullptr, report);
    SourceCharacters stored;
    // Page 0 is made from the book's title and author, which are not in the documents, so its
    // letters would look made up.
    for (std::size_t page = 1; page < book.pages.size(); ++page)
        stored.Add(VisibleText(book.pages[page]));
    for (const char32_t added : {0x2022, 0x2039, 0x201A})
        stored.characters.erase(added);
    std::vector<char32_t> lost, changed;
    // set_difference needs sorted input, which std::set provides. With a source of U+0105 and
    // U+0142 and pages holding just U+0142, lost gets U+0105; the second call swaps the sides to
    // find what was added.
    std::set_difference(source.characters.begin(), source.characters.end(),
                        stored.characters.begin(), stored.characters.end(),
                        std::back_inserter(lost));
    std::set_difference(stored.characters.begin(), stored.characters.end(),
                        source.characters.begin(), source.characters.end(),
                        std::back_inserter(changed));
    // The size is printed before std::hex takes effect, so it is decimal and the code point
    // hexadecimal. The cast makes the character print as a number.
    EXPECT_TRUE(lost.empty()) << lost.size() << " characters lost, the first U+" << std::hex
                              << static_cast<unsigned>(lost.empty() ? 0 : lost.front());
    EXPECT_TRUE(changed.empty()) << changed.size() << " characters made up, the first U+"
                                 << std::hex
                                 << static_cast<unsigned>(changed.empty() ? 0 : changed.front());
    // Guards against an empty pass: a source walk that found nothing would make the lost list
    // empty as well.
    EXPECT_GT(source.characters.size(), 10u); // the letters of its own script
    // Fewer is allowed, as a page need not repeat each description or mark; more would mean that
    // some letter was stored as "?".
    EXPECT_LE(stored.questionMarks, source.questionMarks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RealBookImport,
    testing::Values(
        RealBook{"Japanese", "/usr/share/doc/live-manual/epub/live-manual.ja.epub"},
        RealBook{"Polish", "/usr/share/doc/live-manual/epub/live-manual.pl.epub"},
        RealBook{"Russian",
                 "/usr/share/doc/ubuntu-packaging-guide-epub-ru/ubuntu-packaging-guide.epub"}),
    [](const testing::TestParamInfo<RealBook>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
