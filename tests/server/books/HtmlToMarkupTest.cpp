// Turning HTML into the reader's page markup: the pieces, each against a
// table of cases.
#include "server/books/HtmlToMarkup.h"

#include "page/RunBuilder.h"
#include "page/TextRun.h"
#include "server/books/BookBuilder.h"
#include "server/books/BookFolderReader.h"
#include "server/books/BookSource.h"
#include "server/books/ImportedText.h"
#include "server/books/VisibleText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

// Both strings are raw UTF-8 bytes, written as escapes so that the test does not depend on the
// encoding of the source file.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::string expected;
};

class KeptTextTest : public testing::TestWithParam<Utf8Case> {};

// Every script's letters stay as written; only what no reader should meet
// goes.
TEST_P(KeptTextTest, KeepsEveryScriptAndDropsControlsAndByteOrderMarks) {
    EXPECT_EQ(KeptText(GetParam().utf8), GetParam().expected);
}

// Some literals are split because a hex escape takes every hex digit after it: "\x8D" followed
// directly by "b" would be read as one longer escape. Among the controls, C2 85 is a two-byte one
// (U+0085), so dropping single bytes below 0x20 is not enough. Tab and line feed stay. In the
// malformed row C3 opens a two-byte character that "(" cannot finish: C3 alone becomes U+FFFD and
// "(" is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptTextTest,
    testing::Values(Utf8Case{"CyrillicJapaneseEmoji",
                             "\xD0\x96\xD1\x83\xD0\xBA \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                             "\xD0\x96\xD1\x83\xD0\xBA \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
                    Utf8Case{"CombiningAccentsAndJoiners",
                             "e\xCC\x81 a\xE2\x80\x8D"
                             "b c\xE2\x80\x8B"
                             "d \xEF\xAC\x81",
                             "e\xCC\x81 a\xE2\x80\x8D"
                             "b c\xE2\x80\x8B"
                             "d \xEF\xAC\x81"},
                    Utf8Case{"ByteOrderMarkDropped",
                             "\xEF\xBB\xBF"
                             "a\xEF\xBB\xBF"
                             "b",
                             "ab"},
                    Utf8Case{"ControlsDropped", std::string("a\x01\x7F\xC2\x85z\tq\n", 9),
                             "az\tq\n"},
                    Utf8Case{"MalformedMadeReplacement", "a\xC3(b", "a\xEF\xBF\xBD(b"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// A line's whitespace is one blank; a cut counts characters and never
// splits one.
TEST(KeptLine, CollapsesWhitespaceAndCutsWholeCharacters) {
    // The tab and line feed between the letters become one blank. At the end a byte order mark
    // stands between two blanks; it is dropped and both blanks go with it, so no blank is left
    // hanging.
    EXPECT_EQ(KeptLine("  \xD0\x96\t\n\xD1\x83 \xEF\xBB\xBF "), "\xD0\x96 \xD1\x83");
    // Each letter is two bytes: a limit of 2 keeps four of the six bytes, where a cut by bytes
    // would keep one letter.
    EXPECT_EQ(CutToCharacters("\xD0\x96\xD1\x83\xD0\xBA", 2), "\xD0\x96\xD1\x83");
    // A limit beyond the end returns the text whole.
    EXPECT_EQ(CutToCharacters("ab", 5), "ab");
}

// There are three outcomes: no result when the href climbs out of the book, a result marked
// outside for a web or mail address, and otherwise a path in the book with its fragment.
struct HrefCase {
    const char* name;
    // The file that holds the href; relative paths start from its folder.
    std::string from;
    std::string href;
    bool escapes;
    bool outside;
    // Path and fragment are compared only for a row that neither escapes nor is outside.
    std::string path;
    std::string fragment;
};

class ResolveHrefTest : public testing::TestWithParam<HrefCase> {};

TEST_P(ResolveHrefTest, ResolvesInsideTheBookOnly) {
    const HrefCase& row = GetParam();
    const std::optional<ResolvedHref> resolved = ResolveHref(row.from, row.href);
    // Must be an assertion: after a mismatch the lines below would read an empty optional.
    ASSERT_EQ(!resolved, row.escapes);
    if (!resolved)
        return;
    EXPECT_EQ(resolved->outside, row.outside);
    if (row.outside)
        return;
    EXPECT_EQ(resolved->path, row.path);
    EXPECT_EQ(resolved->fragment, row.fragment);
}

// UpOne: from a/b/c.xhtml the folder is a/b, ".." leads to a, and %20 becomes a blank, giving "a/d
// e.png". ClimbsOut: the first ".." uses up the folder a, the second leaves the book. EscapedClimb
// shows that %2e%2e counts as "..", so escapes are decoded before the climb is judged. A leading
// "/" is refused as leaving the book, but a leading "//" names another host and is only outside.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveHrefTest,
    testing::Values(
        HrefCase{"Sibling", "a/b.xhtml", "c.xhtml#x", false, false, "a/c.xhtml", "x"},
        HrefCase{"FragmentOnly", "a/b.xhtml", "#top", false, false, "a/b.xhtml", "top"},
        HrefCase{"UpOne", "a/b/c.xhtml", "../d%20e.png", false, false, "a/d e.png", ""},
        HrefCase{"DotSegments", "a/b.xhtml", "./x/../y.xhtml", false, false, "a/y.xhtml", ""},
        HrefCase{"ClimbsOut", "a/b.xhtml", "../../etc/passwd", true, false, "", ""},
        HrefCase{"Absolute", "a/b.xhtml", "/etc/passwd", true, false, "", ""},
        HrefCase{"EscapedClimb", "a/b.xhtml", "%2e%2e/%2e%2e/x", true, false, "", ""},
        HrefCase{"Web", "a/b.xhtml", "https://example.org/x", false, true, "", ""},
        HrefCase{"Mail", "a/b.xhtml", "mailto:someone@example.org", false, true, "", ""},
        HrefCase{"NetworkPath", "a/b.xhtml", "//example.org/x", false, true, "", ""}),
    [](const testing::TestParamInfo<HrefCase>& info) { return std::string(info.param.name); });

// U+00A0 in UTF-8, two bytes for one column of code.
const std::string kNbsp = "\xC2\xA0";

std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// The body is put inside a whole document by the test, so a row holds only the part it is about.
struct HtmlCase {
    const char* name;
    std::string body;
    // The blocks, "level:text" each, joined by "|"; pictures as "picture".
    std::string blocks;
};

class ConvertHtmlTest : public testing::TestWithParam<HtmlCase> {};

TEST_P(ConvertHtmlTest, ReadsTheBlocks) {
    // The head carries a title and a style sheet in every row. No expected string mentions them,
    // so text leaking from the head would fail the whole table.
    const HtmlDocument document = ConvertHtml(
        "text/chapter.xhtml", "<html><head><title>T</title><style>p{}</style></head><body>" +
                                  GetParam().body + "</body></html>");
    std::string blocks;
    for (const TextBlock& block : document.blocks) {
        if (!blocks.empty())
            blocks += "|";
        // The conditional takes in everything after +=, so a picture adds just the word "picture".
        // Its level and text are not compared: the caption rows show whether a caption makes a
        // block of its own, not where it is kept.
        blocks += block.picture >= 0 ? "picture" : std::to_string(block.level) + ":" + block.text;
    }
    EXPECT_EQ(blocks, GetParam().blocks);
}

// Headings below the third level count as 3, so h5 gives "3:E". In PreformattedIndentation the
// line feed right after <pre> goes, and the tab at column 0 gives eight no-break spaces. In "
// a\tb" the "a" ends at column 3, so its tab gives five to reach column 8. A single blank between
// words stays an ordinary one, as in "$ make". In the note rows the paragraph a reference leads to
// gets the mark "1" before its text.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertHtmlTest,
    testing::Values(
        HtmlCase{"WhitespaceCollapsed", "<p>  one \n\t two  <b> three</b> </p>", "0:one two three"},
        HtmlCase{"NoBlankAddedBetweenElements", "<p>un<i>believ</i>able</p>", "0:unbelievable"},
        HtmlCase{"Entities", "<p>&lt;tag&gt; &amp; &eacute;t&eacute; &#8212; &nbsp;x</p>",
                 "0:<tag> & \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xC2\xA0x"},
        HtmlCase{"Headings", "<h1>A</h1><h2>B</h2><h3>C</h3><h5>E</h5><p>text</p>",
                 "1:A|2:B|3:C|3:E|0:text"},
        HtmlCase{"BreaksAndDivisions", "<div>one<br/>two</div><blockquote>three</blockquote>",
                 "0:one|0:two|0:three"},
        HtmlCase{"Lists", "<ul><li>a</li><li>b</li></ul><ol><li>c</li><li>d</li></ol>",
                 "0:\xE2\x80\xA2 a|0:\xE2\x80\xA2 b|0:1. c|0:2. d"},
        HtmlCase{"PreformattedLines", "<pre>$ make\n$ make install\n</pre>",
                 "0:$ make\n$ make install"},
        HtmlCase{"TableRows",
                 "<table><tr><th>Name</th><th>Size</th></tr>"
                 "<tr><td>a</td><td>1</td></tr></table>",
                 "0:Name Size|0:a 1"},
        HtmlCase{"ScriptsAndLabelsSkipped", "<script>var x;</script><p><label>12</label>Text</p>",
                 "0:Text"},
        HtmlCase{"Images", "<p>Before<img src=\"x.png\" alt=\"X\"/>after</p>",
                 "0:Before|picture|0:after"},
        HtmlCase{"MissingEndTags", "<p>one<p>two<div>three", "0:one|0:two|0:three"},
        // Code keeps its lines, indentation and runs of blanks (as no-break
        // spaces), tabs stopping every eight columns.
        HtmlCase{"PreformattedIndentation", "<pre>\n\tx  y \n\n  a\tb\n</pre>",
                 "0:" + Repeat(kNbsp, 8) + "x" + Repeat(kNbsp, 2) + "y\n\n" + Repeat(kNbsp, 2) +
                     "a" + Repeat(kNbsp, 5) + "b"},
        HtmlCase{"CodeParagraphLines", "<p class=\"code\">\n  $ a<br/>\n  $ b <br/></p>",
                 "0:$ a\n$ b"},
        HtmlCase{"NoteReferenceAtALineStart",
                 "<pre>a\n<a epub:type=\"noteref\" href=\"#n\">1</a></pre><p id=\"n\">N</p>",
                 "0:a\n1|0:1 N"},
        HtmlCase{"LinesOfACell",
                 "<table><tr><td><p>a</p><p>b</p></td><td>c<br/>d</td></tr></table>",
                 "0:a\nb c\nd"},
        HtmlCase{"FigureCaptionWithItsPicture",
                 "<figure><figcaption>Cap</figcaption><img src=\"x.png\"/></figure><p>z</p>",
                 "picture|0:z"},
        HtmlCase{"FigureCaptionWithoutAPicture",
                 "<figure><figcaption>Cap</figcaption><pre>ls</pre></figure>", "0:ls|0:Cap"},
        HtmlCase{"NoteReferenceParted",
                 "<p>word<a href=\"#n\"><sup>1</sup></a> on</p>"
                 "<p id=\"n\">Note.</p>",
                 "0:word 1 on|0:1 Note."}),
    [](const testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

TEST(ConvertHtml, KeepsAnchorsLinksAndStyles) {
    const HtmlDocument document =
        ConvertHtml("text/a.xhtml", "<p id=\"first\">See <a href=\"b.xhtml#x\">there</a> and "
                                    "<a href=\"http://example.org\">away</a>.</p>"
                                    "<p><strong>Bold</strong> <em>it</em></p><a name=\"end\"/>");
    // The lone anchor at the end has no text, so it makes no third block.
    ASSERT_EQ(document.blocks.size(), 2u);
    // An anchor is kept as the index of the block it stands at.
    EXPECT_EQ(document.anchors.at("first"), 0u);
    EXPECT_EQ(document.anchors.at("end"), 2u); // after the last block
    // The text has two links, but the one to the web is not kept, so it takes up no index.
    ASSERT_EQ(document.links.size(), 1u);
    EXPECT_EQ(document.links[0].path, "text/b.xhtml");
    EXPECT_EQ(document.links[0].fragment, "x");
    const TextBlock& first = document.blocks[0];
    // The three changes are plain text from 0, the link from 4 and plain text again from 9. The
    // second link adds no change because it is read as plain text.
    ASSERT_EQ(first.styles.size(), 3u);
    // "See " is four characters, so the link starts at 4.
    EXPECT_EQ(first.styles[1].at, 4u);
    // An index into document.links; -1 means no link.
    EXPECT_EQ(first.styles[1].style.link, 0);
    EXPECT_EQ(first.styles[2].style.link, -1); // the outside link is text
    const TextBlock& second = document.blocks[1];
    EXPECT_TRUE(second.styles[0].style.bold);
    // The paragraph ends inside the em element, so the last change is the italic one.
    EXPECT_TRUE(second.styles.back().style.italic);
}

// Each block knows the lists it stands in and whether it starts an item;
// items outside any list make one list of their own.
TEST(ConvertHtml, KeepsListsAndRows) {
    const HtmlDocument document = ConvertHtml(
        "text/a.xhtml", "<ul><li><p>a</p><p>more</p><ol start=\"4\"><li>b</li></ol></li></ul>"
                        "<li>loose</li><li>too</li><table><tr><th>h</th><td></td><td>c</td></tr>"
                        "</table>");
    // The six are "a", "more", "4. b", "loose", "too" and the table row. The checks below index
    // them, so a wrong count has to stop the test.
    ASSERT_EQ(document.blocks.size(), 6u);
    const std::vector<TextBlock>& blocks = document.blocks;
    EXPECT_EQ(blocks[0].text, "\xE2\x80\xA2 a");
    EXPECT_TRUE(blocks[0].listItem);
    // The second paragraph of an item stands in the same list but starts no item, and so carries
    // no bullet.
    EXPECT_FALSE(blocks[1].listItem);
    EXPECT_EQ(blocks[1].lists, blocks[0].lists);
    // The start attribute sets the first number.
    EXPECT_EQ(blocks[2].text, "4. b");
    // The lists run from the outermost to the innermost: [0] is the bulleted list around it, [1]
    // the numbered one.
    ASSERT_EQ(blocks[2].lists.size(), 2u);
    EXPECT_EQ(blocks[2].lists[0], blocks[0].lists[0]);
    EXPECT_TRUE(blocks[2].lists[1].ordered);
    ASSERT_EQ(blocks[3].lists.size(), 1u);
    EXPECT_EQ(blocks[3].lists, blocks[4].lists);
    // The list made for loose items must not be taken for the real one before it, or the two would
    // run together.
    EXPECT_NE(blocks[3].lists[0], blocks[0].lists[0]);
    // The empty cell adds neither text nor a second blank, so the row reads "h c".
    EXPECT_EQ(blocks[5].text, "h c");
    // Tables are numbered from 0 within the document.
    EXPECT_EQ(blocks[5].table, 0);
    ASSERT_EQ(blocks[5].cells.size(), 3u);
    EXPECT_TRUE(blocks[5].cells[0].header);
    EXPECT_EQ(blocks[5].cells[1].at, 2u); // an empty cell
    // The same offset as the cell before it: equal starts are how an empty cell is told from a
    // filled one.
    EXPECT_EQ(blocks[5].cells[2].at, 2u);
}

// Where libxml2's HTML parser would keep less than the document holds: each
// such document is refused, naming the limit; what the parser mends without
// losing text is read whole.
struct ParserLimitCase {
    const char* name;
    // A function, not a string, so that a document of ten million bytes is built when its test
    // runs and is not held by the table.
    std::function<std::string()> document;
    // Either a refusal that names this limit, or a document whose last paragraph must come
    // through.
    const char* refusal; // in the message; null when the text is kept whole
};

void PrintTo(const ParserLimitCase& row, std::ostream* out) {
    *out << row.name;
}

class ParserLimitTest : public testing::TestWithParam<ParserLimitCase> {};

TEST_P(ParserLimitTest, RefusesWhatWouldBeCutAndKeepsTheRestWhole) {
    const ParserLimitCase& row = GetParam();
    const std::string bytes = row.document();
    if (row.refusal) {
        try {
            // The result is not used: returning at all is the failure.
            ConvertHtml("text/chapter.xhtml", bytes);
            ADD_FAILURE() << "read";
        } catch (const ImportError& error) {
            const std::string message = error.what();
            // A refusal has to begin with the path it was given, so that the user knows which
            // chapter of a book to look at.
            EXPECT_EQ(message.rfind("text/chapter.xhtml: ", 0), 0u) << message;
            EXPECT_NE(message.find(row.refusal), std::string::npos) << message;
        }
        return;
    }
    const HtmlDocument document = ConvertHtml("text/chapter.xhtml", bytes);
    // back() on an empty vector is undefined, so this must stop the test first.
    ASSERT_FALSE(document.blocks.empty());
    // Kept documents end with the paragraph "END". It comes last, so text cut off at any earlier
    // point, or swallowed by an open element, takes it away as well.
    EXPECT_EQ(document.blocks.back().text, "END");
}

// One paragraph of words, a little longer than the parser takes in one text.
std::string LongParagraph() {
    std::string html = "<p>";
    // Spares the loop from regrowing a string of ten million bytes again and again.
    html.reserve(10000100);
    // The size starts at 3 for "<p>" and grows by 5 for each word, so the loop stops at 10000013.
    // That makes 10000010 bytes of text, ten more than the limit named in the expected message.
    while (html.size() < 10000010)
        html += "word ";
    return html + "</p><p>END</p>";
}

// Little-endian UTF-16 made by adding a zero byte after each character, which is right for ASCII
// only. The bytes of inMiddle go in as they are, so that a row can put something that is not valid
// UTF-16 between two whole characters.
std::string Utf16(const std::string& ascii, const std::string& inMiddle = "") {
    // The byte order mark, which tells the reader both the encoding and the byte order.
    std::string bytes = "\xFF\xFE";
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        // For "<p>one</p><p>END</p>", 20 characters long, this is 10: the lone surrogate lands
        // between the two paragraphs, not within a tag. With empty text the loop does not run and
        // inMiddle is left out.
        if (i == ascii.size() / 2)
            bytes += inMiddle;
        bytes += ascii[i];
        // Appended as a char: as the string literal "\0" it would count as empty and add nothing.
        bytes += '\0';
    }
    return bytes;
}

// The divisions are never closed, so the depth at the text is the count given; 300 is past the
// limit of 256.
std::string Nested(int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i)
        html += "<div>";
    return html + "deep<p>END</p>";
}

// The rows come in two groups. The first ones must be refused with the message given; those with
// nullptr must be read to the end. Many come in pairs that differ only in the closing tag, so a
// check that is too strict fails one half and a check that is too loose fails the other. Where a
// message names a line, it is the line on which the element that stays open begins, counted from
// 1. A new row that is to be kept must end in a paragraph holding just "END".
INSTANTIATE_TEST_SUITE_P(
    Table, ParserLimitTest,
    testing::Values(
        ParserLimitCase{"ParagraphLongerThanATextNode", LongParagraph,
                        "line 1: more than 10000000 bytes of text without a tag"},
        ParserLimitCase{"NestedDeeperThanTheParserFollows", [] { return Nested(300); },
                        "nested more than 256 deep"},
        ParserLimitCase{"CommentNeverClosed",
                        [] { return std::string("<p>one</p><!-- a note <p>two</p><p>END</p>"); },
                        "a comment is never closed"},
        ParserLimitCase{"ShortCommentSwallowsTheRest",
                        [] { return std::string("<p>one<!-->two</p>\n<p>END</p>"); },
                        "a comment is never closed"},
        ParserLimitCase{"QuoteNeverClosed",
                        [] { return std::string("<p>one <a href=\"x>two</a></p><p>END</p>"); },
                        "quoted value of an attribute is never closed"},
        ParserLimitCase{"SingleQuoteNeverClosed",
                        [] { return std::string("<p>one <a title='x>two</a></p><p>END</p>"); },
                        "quoted value of an attribute is never closed"},
        ParserLimitCase{"ScriptNeverClosed",
                        [] { return std::string("<p>one</p><script>var a = 1;<p>END</p>"); },
                        "line 1: a <script> is never closed"},
        ParserLimitCase{"StyleNeverClosed",
                        [] { return std::string("<p>one</p><style>p {}</p><p>END</p>"); },
                        "line 1: a <style> is never closed"},
        // Whatever else the document holds: an empty script closed, an end
        // tag where it ends nothing, or a script longer than the pieces the
        // parser hands its text on in.
        ParserLimitCase{"EmptyScriptThenOneNeverClosed",
                        [] {
                            // Two scripts begin and one ends. The end tag belongs to the first,
                            // empty one, so merely having seen a "</script>" must not settle the
                            // second.
                            return std::string("<script src=\"a.js\"></script><p>one</p>"
                                               "<script>var a = 1;<p>two</p><p>END</p>");
                        },
                        "line 1: a <script> is never closed"},
        ParserLimitCase{"SelfClosedScriptThenOneNeverClosed",
                        [] {
                            return std::string("<script src=\"a.js\"/><p>one</p>\n"
                                               "<script>var a = 1;<p>two</p><p>END</p>");
                        },
                        "line 2: a <script> is never closed"},
        ParserLimitCase{"EndTagInACommentThenScriptNeverClosed",
                        [] {
                            // One start and one end tag, so counting would find them even, but the
                            // end tag stands in a comment and ends nothing.
                            return std::string("<!-- </script> --><p>one</p>"
                                               "<script>var a = 1;<p>two</p><p>END</p>");
                        },
                        "a <script> is never closed"},
        ParserLimitCase{"EndTagInAValueThenStyleNeverClosed",
                        [] {
                            // The same trap with an attribute value: the text "</style>" between
                            // quotes is no tag.
                            return std::string("<p title=\"</style>\">one</p>"
                                               "<style>p{}<p>two</p><p>END</p>");
                        },
                        "a <style> is never closed"},
        ParserLimitCase{"LongScriptNeverClosed",
                        [] { return "<p>one</p><script>" + std::string(5000, 'x') + "<p>END</p>"; },
                        "a <script> is never closed"},
        ParserLimitCase{
            "Utf16ScriptNeverClosed",
            [] { return Utf16("<p>one</p><script>x" + std::string(100000, ' ') + "<p>END</p>"); },
            "a <script> is never closed"},
        ParserLimitCase{"ProcessingInstructionNeverClosed",
                        [] { return std::string("<p>one</p><?pi two and END"); },
                        "a processing instruction is never closed"},
        ParserLimitCase{"DoctypeNeverClosed",
                        [] { return std::string("<p>one</p>\n<!DOCTYPE html two END"); },
                        "line 2: a DOCTYPE is never closed"},
        ParserLimitCase{
            "DoctypeLiteralNeverClosed",
            [] { return std::string("<p>one</p><!DOCTYPE html SYSTEM \"x <p>END</p>"); },
            "a DOCTYPE is never closed"},
        // Elements whose content is never shown: one never closed holds the
        // rest of the document, and one holding paragraphs is refused alike.
        ParserLimitCase{"NoscriptNeverClosed",
                        [] { return std::string("<p>one</p><noscript><p>two</p><p>END</p>"); },
                        "line 1: a <noscript> holds paragraphs or headings"},
        ParserLimitCase{"TemplateNeverClosed",
                        [] { return std::string("<p>one</p>\n<template><p>two</p><p>END</p>"); },
                        "line 2: a <template> holds paragraphs or headings"},
        ParserLimitCase{"LabelNeverClosed",
                        [] { return std::string("<p>one</p><label><p>two</p><p>END</p>"); },
                        "a <label> holds paragraphs or headings"},
        ParserLimitCase{"TitleInTheBodyNeverClosed",
                        [] { return std::string("<p>one</p><title><h2>two</h2><p>END</p>"); },
                        "a <title> holds paragraphs or headings"},
        ParserLimitCase{"SvgNeverClosed",
                        [] { return std::string("<p>one</p><svg><p>two</p><p>END</p>"); },
                        "a <svg> holds paragraphs or headings"},
        ParserLimitCase{"NoscriptHoldingAParagraph",
                        [] {
                            // The element is closed properly here and still refused: its content
                            // is not shown, so the paragraph in it would be lost without a word.
                            return std::string("<noscript><p>Turn scripts on.</p></noscript>"
                                               "<p>END</p>");
                        },
                        "a <noscript> holds paragraphs or headings"},
        ParserLimitCase{"Utf16WithALoneSurrogate",
                        [] { return Utf16("<p>one</p><p>END</p>", std::string("\x00\xD8", 2)); },
                        "not UTF-16 text"},
        ParserLimitCase{"Utf16", [] { return Utf16("<p>one</p><script>x</script><p>END</p>"); },
                        nullptr},
        ParserLimitCase{"LongElementName",
                        [] {
                            // The element is unknown and its name very long, yet its text belongs
                            // to the paragraph and the document goes on.
                            const std::string name(60000, 'x');
                            return "<p>one <" + name + ">two</" + name + "></p><p>END</p>";
                        },
                        nullptr},
        ParserLimitCase{
            "LongAttributeName",
            [] { return "<p>one <a " + std::string(60000, 'x') + "=\"1\">two</a></p><p>END</p>"; },
            nullptr},
        ParserLimitCase{"LongAttributeValue",
                        [] {
                            // One mebibyte in a value that is no text of the page, so the limit on
                            // text without a tag does not apply to it.
                            return "<p>one <a title=\"" + std::string(1 << 20, 'x') +
                                   "\">two</a></p><p>END</p>";
                        },
                        nullptr},
        ParserLimitCase{
            "StrayEndTagsAndUnknownElements",
            [] { return std::string("<p>one</x></p></ p><blink>two</blink><p>END</p>"); }, nullptr},
        ParserLimitCase{"CommentClosedTheOldWay",
                        [] { return std::string("<p>one<!-- x --!>two</p><p>END</p>"); }, nullptr},
        ParserLimitCase{"ClosedScriptsAndEmptyOnes",
                        [] {
                            // The names are in capitals, the first script closes itself, and "a <
                            // b" in the second must not be taken for the start of a tag.
                            return std::string("<script src=\"a.js\"/><SCRIPT>if (a < b) x();"
                                               "</SCRIPT><style>p {}</style><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"EmptyScriptThenOneClosed",
                        [] {
                            // HTML allows a blank before the ">" of an end tag, so "</script >"
                            // closes.
                            return std::string("<script src=\"a.js\"></script><p>one</p>"
                                               "<script>var a = 1;</script ><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"EndTagInACommentThenScriptClosed",
                        [] {
                            // The twin of the refused row: the end tag in the comment is passed
                            // over and the real one, in mixed case, is found.
                            return std::string("<!-- </script> --><p>one</p>"
                                               "<script>var a = 1;</Script><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"EndTagInAValueThenStyleClosed",
                        [] {
                            // Here the style has an end tag of its own after the one in the value.
                            return std::string("<p title=\"</style>\">one</p>"
                                               "<style>p{}</style><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"ScriptClosedAtTheVeryEnd",
                        [] { return std::string("<p>one</p><p>END</p><script>x();</script>"); },
                        nullptr},
        ParserLimitCase{
            "LongScriptClosed",
            [] { return "<p>one</p><script>" + std::string(5000, 'x') + "</script><p>END</p>"; },
            nullptr},
        ParserLimitCase{"Utf16LongScriptClosed",
                        [] {
                            // In UTF-16 the 100000 blanks take 200000 bytes, so the start and the
                            // end of the script lie far apart.
                            return Utf16("<p>one</p><script>x" + std::string(100000, ' ') +
                                         "</script><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"ProcessingInstructionsClosed",
                        [] {
                            // The XML declaration is written like a processing instruction, so
                            // both forms must be seen to close.
                            return std::string("<?xml version=\"1.0\"?><p>one</p><?pi two?>"
                                               "<p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"DoctypeWithJunkClosed",
                        [] { return std::string("<!DOCTYPE html junk><p>one</p><p>END</p>"); },
                        nullptr},
        ParserLimitCase{"DoctypeWithAnInternalSubset",
                        [] {
                            // The first ">" ends the entity declaration within the brackets, not
                            // the DOCTYPE, and the document must be accepted all the same.
                            return std::string("<!DOCTYPE html [<!ENTITY x \"y\">]>"
                                               "<p>one</p><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"SkippedElementsHoldingText",
                        [] {
                            // The title, the second label and the rt have no end tags, but none of
                            // them comes to hold a paragraph or heading. That is what sets them
                            // apart from the refused rows: an end tag left out is no reason by
                            // itself.
                            return std::string(
                                "<html><head><title>Chapter 1</head><body>"
                                "<p>one <label>1.</label> two<label>x</p><p>three<rt>y</p>"
                                "<noscript><img src=\"x.png\"/></noscript><template><b>t</b>"
                                "</template><svg><title>A drawing</title></svg><p>END</p>");
                        },
                        nullptr},
        ParserLimitCase{"ControlCharactersAndBadReferences",
                        [] { return std::string("<p>a\x01b &#0; &#xD800; &bogus;</p><p>END</p>"); },
                        nullptr}),
    [](const testing::TestParamInfo<ParserLimitCase>& info) {
        // The name becomes part of the test's name, so it has to be unique in the table and made
        // of letters, digits or underscores.
        return std::string(info.param.name);
    });

// A block of text with styles, built by hand.
struct Styled {
    std::string text;
    // Each change holds from its offset until the next one, so a bold word in plain text takes
    // three entries: plain from 0, bold, and plain again. An empty list is plain text throughout.
    std::vector<TextBlock::StyleChange> styles;
};

struct MarkupCase {
    const char* name;
    Styled block;
    // Indexed by the link number in a style. Each holds a page and a place on it; page -1 means
    // the target has no page, and an empty place means the page as a whole.
    std::vector<LinkTarget> links;
    std::string markup;  // expected exactly; empty when only the text is checked
    std::string visible; // expected visible text; empty for the block's own text
    // Offsets into the text with the name to write there. The default lets rows without places
    // leave the field out.
    std::vector<PlaceName> places = {};
    // Called on the block after text and styles are set; an empty function leaves it an ordinary
    // paragraph.
    std::function<void(TextBlock&)> shape = {}; // a code block, a row's cells
};

TextStyle Code() {
    TextStyle style;
    style.code = true;
    return style;
}

// Has the signature of MarkupCase::shape, so a row can pass it by name.
void CodeBlock(TextBlock& block) {
    block.codeBlock = true;
}

// The characters the reader counts on a page: every run's, and the blanks
// carried between runs.
std::size_t ReaderCharacters(const std::string& markup) {
    RunBuilder builder(markup.data(), static_cast<unsigned int>(markup.size()));
    MarkupRun run;
    // Each run adds its own characters, and one more when a blank is carried in front of it. A
    // blank written after a closing tag is counted this way, so it must turn up once, wherever it
    // was written.
    std::size_t characters = 0;
    while (builder.NextRun(run))
        characters += static_cast<std::size_t>(run.tokenCharacters) + (run.leadingBlank ? 1 : 0);
    return characters;
}

TextStyle Bold() {
    TextStyle style;
    style.bold = true;
    return style;
}

// The number is an index into the row's links, not a page.
TextStyle Link(int link) {
    TextStyle style;
    style.link = link;
    return style;
}

// Gives "word0 word1 word2" and so on. Every word is different, so a piece lost, doubled or out of
// place changes the text. The 400 words of the longest row come to 3089 characters, several times
// what one piece holds.
std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " word" : "word") + std::to_string(i);
    return text;
}

class StyledMarkupTest : public testing::TestWithParam<MarkupCase> {};

// The reader, reading the markup with its own tokenizer and spacing rules,
// sees exactly the block's text: nothing cut, no blank lost or added.
TEST_P(StyledMarkupTest, TheReaderSeesTheTextAsItWas) {
    const MarkupCase& row = GetParam();
    TextBlock block;
    block.text = row.block.text;
    block.styles = row.block.styles;
    if (row.shape)
        row.shape(block);
    // The whole text is asked for, so the range is from 0 to its size.
    const std::string markup = StyledMarkup(block, 0, block.text.size(), row.links, row.places);
    if (!row.markup.empty()) {
        // Rows with very long text leave the markup empty and rest on the checks below, since
        // writing out each cut would add nothing.
        EXPECT_EQ(markup, row.markup);
    }
    std::string text = block.text; // a line break reads as a blank
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_EQ(VisibleText(markup), row.visible.empty() ? text : row.visible);
    // Each character once, the paragraph's last blank too: a blank moved
    // past a tag is carried, not lost or doubled.
    if (row.visible.empty()) {
        // The one extra is the blank that ends a paragraph: "Just text." has 10 characters and its
        // markup counts 11. VisibleText alone would not show a blank counted twice. Code points
        // are compared, since a letter may take several bytes.
        EXPECT_EQ(ReaderCharacters(markup), utf8::CountCodePoints(text) + 1) << markup;
    }
}

// Longer than the 511 characters a piece takes, with no blank to cut at, so it must be split: 511
// and then 89, with a blank between them in what the reader sees.
const std::string kLongWord(600, 'x');

// Tags stand only between words. In "The quick, fox" bold ends at 9, before the comma, so </B>
// moves behind it; in "unbelievable" bold begins and ends inside the word and is dropped. In
// "l'article de" the link begins at 5 but is written from 3, where the word starts. Place "b" at 5
// likewise moves back to 4. In code, "lt" marks that U+2039 stands for "<"; a text with a genuine
// U+2039 goes without the mark, so that the real character is not read as "<".
INSTANTIATE_TEST_SUITE_P(
    Table, StyledMarkupTest,
    testing::Values(MarkupCase{"Plain", {"Just text.", {}}, {}, "Just text. ", ""},
                    MarkupCase{"StyleEndingBeforePunctuation",
                               {"The quick, fox", {{0, {}}, {4, Bold()}, {9, {}}}},
                               {},
                               "The <B>quick,</B> fox ",
                               ""},
                    MarkupCase{"StyleInsideAWord",
                               {"unbelievable", {{0, {}}, {2, Bold()}, {8, {}}}},
                               {},
                               "unbelievable ",
                               ""},
                    MarkupCase{"LinkToAPage",
                               {"See there now", {{0, {}}, {4, Link(0)}, {9, {}}}},
                               {{7, ""}},
                               "See <A href=page7>there</A> now ",
                               ""},
                    MarkupCase{"LinkWithoutAPageIsText",
                               {"See there now", {{0, {}}, {4, Link(0)}, {9, {}}}},
                               {{-1, ""}},
                               "See there now ",
                               ""},
                    MarkupCase{"LessThanSigns",
                               {"a<b x < y z<", {}},
                               {},
                               "a\xE2\x80\xB9"
                               "b x < y z< ",
                               "a\xE2\x80\xB9"
                               "b x < y z<"},
                    MarkupCase{"LongTextCutAtBlanks", {Words(400), {}}, {}, "", ""},
                    MarkupCase{"LongTextInBold", {Words(300), {{0, Bold()}}}, {}, "", ""},
                    MarkupCase{"WordLongerThanAPiece",
                               {"a " + kLongWord + " b", {}},
                               {},
                               "",
                               "a " + kLongWord.substr(0, 511) + " " + kLongWord.substr(511) +
                                   " b"},
                    MarkupCase{"BlankAfterAClosingTagIsCarried",
                               {"a testing distribution", {{0, {}}, {2, Bold()}, {10, {}}}},
                               {},
                               "a <B>testing</B> distribution ",
                               ""},
                    // A paragraph's first piece carries no blank.
                    MarkupCase{"FirstPieceKeepsItsBlank",
                               {"testing distribution", {{0, Bold()}, {8, {}}}},
                               {},
                               "<B>testing </B>distribution ",
                               ""},
                    MarkupCase{"LinkBeginningInsideAWord",
                               {"in l'article de x", {{0, {}}, {5, Link(0)}, {15, {}}}},
                               {{3, ""}},
                               "in <A href=page3>l'article de</A> x ",
                               ""},
                    MarkupCase{"LinkToAPlace",
                               {"See there", {{0, {}}, {4, Link(0)}}},
                               {{3, "note-1"}},
                               "See <A href=page3#note-1>there </A>",
                               ""},
                    MarkupCase{"PlacesAtTheirWordsStart",
                               {"one two", {}},
                               {},
                               "<TARGET a>one <TARGET b>two <TARGET c>",
                               "",
                               {{0, "a"}, {5, "b"}, {7, "c"}}},
                    MarkupCase{"RowOfCells",
                               {"Day Monday 06:12", {{0, Bold()}, {4, {}}}},
                               {},
                               "<TH><B>Day </B><TD>Monday <TD><TD>06:12 ",
                               "",
                               {},
                               [](TextBlock& block) {
                                   // The offsets follow "Day Monday 06:12": Day at 0, Monday at 4,
                                   // the time at 11. The third cell starts at 11 as well and is
                                   // therefore empty, which gives the two <TD> in a row.
                                   block.cells = {{0, true}, {4, false}, {11, false}, {11, false}};
                               }},
                    // Lines from <BR>; after the first piece the blank that
                    // stands for a break is carried. A "<" stays where the
                    // tokenizer keeps it as text.
                    MarkupCase{"CodeBlockLines",
                               {"x<\na<\n<\n<<y\n<>", {}},
                               {},
                               "<PRE lt>x< <BR>a<<BR>\xE2\x80\xB9<BR><<y<BR>\xE2\x80\xB9> </PRE>",
                               "x< a< \xE2\x80\xB9 <<y \xE2\x80\xB9>",
                               {},
                               CodeBlock},
                    MarkupCase{"LessThanAfterATag",
                               {"a <<y <>z", {{0, {}}, {2, Bold()}, {6, Code()}}},
                               {},
                               "a <B><<y</B> <CODE lt>\xE2\x80\xB9>z </CODE>",
                               "a <<y \xE2\x80\xB9>z"},
                    MarkupCase{"GenuineStandInLeavesCodeUnmarked",
                               {"\xE2\x80\xB9x <y", {{0, Code()}}},
                               {},
                               "<CODE>\xE2\x80\xB9x \xE2\x80\xB9y </CODE>",
                               "\xE2\x80\xB9x \xE2\x80\xB9y"}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
