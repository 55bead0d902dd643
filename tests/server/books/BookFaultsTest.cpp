// The faults a reader met in real EPUBs, one row each: a small book made by
// the test in the shape that showed the fault, and what its import must hold.
// Each row failed on the import before it was mended.
#include "page/CHTMLTokenizer.h"
#include "server/books/BookImport.h"
#include "server/books/VisibleText.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/TestLibrary.h"

#include <cstdio>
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

// The first page whose markup holds text; -1 when none does.
int PageHolding(const ImportedBook& imported, const std::string& text) {
    for (std::size_t page = 0; page < imported.book.pages.size(); ++page)
        if (imported.book.pages[page].find(text) != std::string::npos)
            return static_cast<int>(page);
    return -1;
}

bool Warned(const ImportedBook& imported, const std::string& text) {
    for (const std::string& warning : imported.report.warnings)
        if (warning.find(text) != std::string::npos)
            return true;
    return false;
}

// A picture's first pixel as red, green and blue, "0000FF" for blue.
std::string FirstPixel(const PictureRecord& picture) {
    if (picture.largeBitmap.size() < 57)
        return "none";
    char hex[8];
    // A bitmap file's pixels are blue first.
    std::snprintf(hex, sizeof hex, "%02X%02X%02X",
                  static_cast<unsigned char>(picture.largeBitmap[56]),
                  static_cast<unsigned char>(picture.largeBitmap[55]),
                  static_cast<unsigned char>(picture.largeBitmap[54]));
    return hex;
}

// Whether every piece of text between two tags is one the reader keeps
// whole.
bool PiecesFit(const std::string& markup) {
    CHTMLTokenizer tokenizer;
    tokenizer.SetInput(markup.data(), static_cast<unsigned int>(markup.size()));
    HTMLToken token;
    for (int kind = tokenizer.NextToken(token); kind != TokenEnd; kind = tokenizer.NextToken(token))
        if (kind == TokenText && token.characters >= MAX_TOKEN_TEXT)
            return false;
    return true;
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
         // The blank carried past the tag is the one that was inside it.
         EXPECT_NE(VisibleText(imported.book.pages[1]).find("The testing distribution."),
                   std::string::npos);
     }},
    // Every list of the packaging guides: the marker stood alone on its line
    // ("<P>\u2022 <P>Upstream"), and nested lists were flattened.
    {"ListItemHoldingAParagraph",
     [](EpubFixture& epub) {
         FirstChapter(epub, "<ul><li><p>Upstream first.</p><p>More of it.</p></li>"
                            "<li><p>Then</p><ul><li>a lantern</li><li>with oil</li></ul></li>"
                            "</ul><ol start=\"3\"><li>three</li><li value=\"7\">seven</li></ol>"
                            "<p>After.</p>");
     },
     [](const ImportedBook& imported) {
         EXPECT_NE(imported.book.pages[1].find(
                       "<UL><P><LI>\xE2\x80\xA2 Upstream first. <P>More of it. "
                       "<P><LI>\xE2\x80\xA2 Then <UL><P><LI>\xE2\x80\xA2 a lantern "
                       "<P><LI>\xE2\x80\xA2 with oil </UL></UL>"
                       "<OL><P><LI>3. three <P><LI>7. seven </OL><P>After. "),
                   std::string::npos)
             << imported.book.pages[1];
     }},
    // Tables ran together: "Day High water Monday 06:12".
    {"TableCells",
     [](EpubFixture& epub) {
         FirstChapter(epub, "<table><thead><tr><th>Day</th><th>High <i>water</i></th></tr>"
                            "</thead><tbody><tr><td>Monday</td><td></td><td>06:12<br/>"
                            "12:30</td></tr></tbody></table><p>After.</p>");
     },
     [](const ImportedBook& imported) {
         EXPECT_NE(imported.book.pages[1].find(
                       "<TABLE><P><TR><TH><B>Day </B><TH><B>High <I>water </I></B>"
                       "<P><TR><TD>Monday <TD><TD>06:12<BR>12:30 </TABLE><P>After. "),
                   std::string::npos)
             << imported.book.pages[1];
     }},
    // "founded in 1642.1 The guide": the reference glued to the word before,
    // its link dropped, the note a plain paragraph.
    {"FootnoteLinksBothWays",
     [](EpubFixture& epub) {
         FirstChapter(
             epub, "<p>It was founded in 1642.<sup><a epub:type=\"noteref\" href=\"#fn1\" "
                   "id=\"r1\">1</a></sup> The guide <a href=\"#fn2\"><sup>2</sup></a> says so, "
                   "and more<a epub:type=\"noteref\" href=\"ch2.xhtml#end\">3</a> too.</p>"
                   "<aside epub:type=\"footnote\" id=\"fn1\"><p>Parish records.</p></aside>"
                   "<div class=\"footnote\" id=\"fn2\"><p><sup>2</sup> A second note.</p></div>");
     },
     [](const ImportedBook& imported) {
         const std::string& page = imported.book.pages[1];
         EXPECT_NE(page.find("1642. <TARGET r1><SUP><A href=page1#fn1>1</A></SUP> The guide "
                             "<TARGET ref-fn2><SUP><A href=page1#fn2>2</A></SUP> says so, and more "
                             "<SUP><A href=page2#end>3</A></SUP> too. "),
                   std::string::npos)
             << page;
         // The note's number leads back; its blank stays inside, as the
         // first piece of a paragraph carries none.
         EXPECT_NE(page.find("<P><TARGET fn1><A href=page1#r1>1 </A>Parish records. "),
                   std::string::npos)
             << page;
         EXPECT_NE(page.find("<P><TARGET fn2><SUP><A href=page1#ref-fn2>2 </A></SUP>A second"),
                   std::string::npos)
             << page;
     }},
    // Code lost its lines and indentation, and every "<" became U+2039.
    {"CodeBlock",
     [](EpubFixture& epub) {
         FirstChapter(epub, "<pre>$ cat &gt;&gt; file &lt;&lt; EOF\n\tindented  twice\n"
                            "  x&lt;y\n</pre><p>Run <code>a&lt;b</code> or <kbd>ls</kbd> "
                            "and <tt>x &lt; y</tt>.</p><pre>" +
                                std::string(700, 'x') + "&lt;" + std::string(300, 'y') + "</pre>");
     },
     [](const ImportedBook& imported) {
         const std::string nbsp = "\xC2\xA0";
         std::string indent;
         for (int i = 0; i < 8; ++i)
             indent += nbsp;
         const std::string& page = imported.book.pages[1];
         EXPECT_NE(page.find("<P><PRE lt>$ cat >> file << EOF <BR>" + indent + "indented" + nbsp +
                             nbsp + "twice<BR>" + nbsp + nbsp + "x\xE2\x80\xB9y </PRE>"),
                   std::string::npos)
             << page;
         EXPECT_NE(page.find("Run <CODE lt>a\xE2\x80\xB9"
                             "b</CODE> or <CODE>ls</CODE> and <CODE>x < y. </CODE>"),
                   std::string::npos)
             << page;
         EXPECT_NE(VisibleText(page).find("$ cat >> file << EOF " + indent + "indented"),
                   std::string::npos);
         // A line longer than a piece of text keeps every character.
         std::string visible = VisibleText(page);
         std::erase(visible, ' ');
         EXPECT_NE(visible.find(std::string(700, 'x') + "\xE2\x80\xB9" + std::string(300, 'y')),
                   std::string::npos)
             << page;
         EXPECT_TRUE(PiecesFit(page)) << page;
     }},
    // "Picture 1: The red boat, at anchor", then "The red boat, at anchor".
    {"CaptionOnce",
     [](EpubFixture& epub) {
         FirstChapter(epub, "<figure><figcaption>The red boat</figcaption>"
                            "<img src=\"../images/red.png\" alt=\"\"/></figure>"
                            "<figure><pre>$ ls</pre><figcaption>A listing</figcaption></figure>");
     },
     [](const ImportedBook& imported) {
         const std::string visible = VisibleText(imported.book.pages[1]);
         EXPECT_EQ(visible, "Picture 1: The red boat $ ls A listing") << visible;
     }},
    // "article de communication" became a link on "de communication".
    {"LinkBeginningInsideAWord",
     [](EpubFixture& epub) {
         FirstChapter(epub, "<p>Voir l\xE2\x80\x99<a href=\"ch2.xhtml\">article de "
                            "communication</a>.</p>");
     },
     [](const ImportedBook& imported) {
         EXPECT_NE(imported.book.pages[1].find("Voir <A href=page2>l\xE2\x80\x99"
                                               "article de communication. </A>"),
                   std::string::npos)
             << imported.book.pages[1];
     }},
    // Links to a place led to the top of its page.
    {"LinkToAPlace",
     [](EpubFixture& epub) {
         FirstChapter(epub, "<h1 id=\"top\">One</h1><p>See <a href=\"ch2.xhtml#end\">the "
                            "end</a> and <a href=\"#top\">the top</a>.</p>");
     },
     [](const ImportedBook& imported) {
         EXPECT_NE(imported.book.pages[1].find("<A href=page2#end>the end</A> and "
                                               "<A href=page1>the top. </A>"),
                   std::string::npos)
             << imported.book.pages[1];
         EXPECT_NE(imported.book.pages[2].find("<P><TARGET end>The end. "), std::string::npos)
             << imported.book.pages[2];
         EXPECT_EQ(imported.book.pages[1].find("<TARGET top>"), std::string::npos);
     }},
    {"NavLinksUnderAWrongFolder",
     // The navigation document names the chapters as if they lay beside it.
     [](EpubFixture& epub) {
         epub.files["OEBPS/nav.xhtml"] = EpubFixture::Xhtml(
             "<nav epub:type=\"toc\"><ol><li><a href=\"ch1.xhtml\">Chapter One</a><ol><li>"
             "<a href=\"ch1.xhtml#section\">A section</a></li></ol></li>"
             "<li><a href=\"ch2.xhtml\">Chapter Two</a></li></ol></nav>",
             "Contents");
     },
     [](const ImportedBook& imported) {
         ASSERT_EQ(imported.book.contents.size(), 3u);
         EXPECT_EQ(imported.book.contents[1].parentId, 1);
         EXPECT_EQ(imported.book.contents[2].title, "Chapter Two");
         EXPECT_EQ(imported.book.contents[2].page, PageHolding(imported, "Middle."));
     }},
    {"NavFarShorterThanTheBook",
     // Four chapters, and a navigation that leads to the first alone.
     [](EpubFixture& epub) {
         std::string manifest = "<item id=\"nav\" href=\"nav.xhtml\" "
                                "media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
         std::string spine;
         for (const std::string n : {"1", "2", "3", "4"}) {
             manifest += "<item id=\"c" + n + "\" href=\"text/ch" + n +
                         ".xhtml\" media-type=\"application/xhtml+xml\"/>";
             spine += "<itemref idref=\"c" + n + "\"/>";
             epub.files["OEBPS/text/ch" + n + ".xhtml"] =
                 EpubFixture::Xhtml("<h1>Part " + n + "</h1><p>Text " + n + ".</p>");
         }
         epub.files["OEBPS/content.opf"] = EpubFixture::Package(manifest, spine);
         epub.files["OEBPS/nav.xhtml"] = EpubFixture::Xhtml(
             "<nav epub:type=\"toc\"><ol><li><a href=\"text/ch1.xhtml\">All</a></li></ol></nav>");
     },
     [](const ImportedBook& imported) {
         ASSERT_EQ(imported.book.contents.size(), 4u);
         EXPECT_EQ(imported.book.contents[3].title, "Part 4");
         EXPECT_EQ(imported.book.contents[3].page, PageHolding(imported, "Text 4."));
     }},
    {"NonLinearSpineItem",
     // A translation the spine keeps outside the reading order.
     [](EpubFixture& epub) {
         std::string& package = epub.files["OEBPS/content.opf"];
         package.insert(package.find("</manifest>"), "<item id=\"de\" href=\"de/ch1.xhtml\" "
                                                     "media-type=\"application/xhtml+xml\"/>");
         package.insert(package.find("</spine>"), "<itemref idref=\"de\" linear=\"no\"/>");
         epub.files["OEBPS/de/ch1.xhtml"] =
             EpubFixture::Xhtml("<h1>Kapitel Eins</h1><p>Auf Deutsch.</p>");
     },
     [](const ImportedBook& imported) {
         EXPECT_EQ(imported.AllMarkup().find("Deutsch"), std::string::npos);
         EXPECT_EQ(imported.book.pages.size(), 3u);
         EXPECT_TRUE(Warned(imported, "OEBPS/de/ch1.xhtml"));
     }},
    {"MissingSpineDocument", [](EpubFixture& epub) { epub.files.erase("OEBPS/text/ch2.xhtml"); },
     [](const ImportedBook& imported) {
         EXPECT_GT(PageHolding(imported, "brown fox"), 0);
         EXPECT_TRUE(Warned(imported, "OEBPS/text/ch2.xhtml is missing"));
     }},
    {"SvgImage",
     [](EpubFixture& epub) {
         epub.files["OEBPS/images/bar.svg"] =
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
             "<rect width=\"40\" height=\"20\" fill=\"#0000FF\"/></svg>";
         FirstChapter(epub, "<p>Drawn:</p><img src=\"../images/bar.svg\" alt=\"A bar\"/>");
     },
     [](const ImportedBook& imported) {
         ASSERT_EQ(imported.book.pictures.size(), 1u);
         const PictureRecord& bar = imported.book.pictures[0];
         EXPECT_EQ(bar.caption, "A bar");
         EXPECT_EQ(bar.largeWidth, 40);
         EXPECT_EQ(bar.largeHeight, 20);
         EXPECT_EQ(FirstPixel(bar), "0000FF");
         EXPECT_TRUE(imported.report.warnings.empty()) << imported.report.warnings.front();
     }},
    {"InlineSvg",
     // Sized by its view box alone and filled by a gradient: both names
     // have capitals, which the HTML parser folds.
     [](EpubFixture& epub) {
         FirstChapter(epub, "<p>Drawn:</p><svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "viewBox=\"0 0 30 10\"><title>A bar</title><defs><linearGradient "
                            "id=\"g\"><stop offset=\"0\" stop-color=\"#00F\"/><stop "
                            "offset=\"1\" stop-color=\"#00F\"/></linearGradient></defs>"
                            "<rect width=\"30\" height=\"10\" fill=\"url(#g)\"/></svg>");
     },
     [](const ImportedBook& imported) {
         ASSERT_EQ(imported.book.pictures.size(), 1u);
         const PictureRecord& bar = imported.book.pictures[0];
         EXPECT_EQ(bar.caption, "A bar");
         EXPECT_EQ(bar.largeWidth, 30);
         EXPECT_EQ(bar.largeHeight, 10);
         EXPECT_EQ(FirstPixel(bar), "0000FF");
         EXPECT_TRUE(imported.report.warnings.empty()) << imported.report.warnings.front();
     }},
    {"DrawingThatCannotBeDrawn",
     // A drawing refused as unsafe (it declares an entity) is left out with
     // a warning; the book and the drawing's caption stay.
     [](EpubFixture& epub) {
         epub.files["OEBPS/images/bad.svg"] =
             "<!DOCTYPE svg [<!ENTITY a \"b\">]><svg xmlns=\"http://www.w3.org/2000/svg\" "
             "width=\"40\" height=\"20\"><text>&a;</text></svg>";
         FirstChapter(epub, "<p>Drawn:</p><img src=\"../images/bad.svg\" alt=\"A bar\"/>"
                            "<p>After the drawing.</p>");
     },
     [](const ImportedBook& imported) {
         EXPECT_TRUE(imported.book.pictures.empty());
         EXPECT_TRUE(Warned(imported, "images/bad.svg: the drawing is left out"));
         EXPECT_GE(PageHolding(imported, "<I>A bar"), 1) << imported.AllMarkup();
         EXPECT_GE(PageHolding(imported, "After the drawing."), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Books, BookFaults, testing::ValuesIn(Faults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ulklibrary
