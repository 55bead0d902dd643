// Page text in every script: runs count code points, and offsets, hit tests
// and ranges land on whole characters whatever their bytes.
#include "page/FixedTextMeasurer.h"
#include "page/PageGeometry.h"
#include "page/PageLayout.h"
#include "page/RunText.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct ScriptCase {
    const char* name;
    std::string markup;          // UTF-8
    std::vector<int> runLengths; // code points
    // A character of the page to click, by offset, and the code point there.
    int offset;
    char32_t character;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

// The code points of the page from offset from up to offset to.
std::u32string PageCharacters(const PageLayout& layout, int from, int to) {
    const PageGeometry geometry(layout);
    std::u32string characters;
    for (TextPosition p = *geometry.PositionOfOffset(from);
         !p.IsEndOfPage() && geometry.OffsetOfPosition(p) < to; p = layout.Successor(p))
        characters.push_back(runtext::CharacterAt(*p.run, p.index));
    return characters;
}

class Scripts : public testing::TestWithParam<ScriptCase> {
protected:
    void SetUp() override {
        const std::string& markup = GetParam().markup;
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        layout.BuildLines(QRect(20, 20, 1000, 400));
    }
    FixedTextMeasurer measurer;
    PageLayout layout;
    PageGeometry geometry{layout};
};

TEST_P(Scripts, RunsCountCodePointsWithOneWidthEach) {
    std::vector<int> lengths;
    int characters = 0;
    for (const TextRun& run : layout.Runs()) {
        lengths.push_back(run.length);
        characters += run.length;
        EXPECT_EQ(run.charWidths.size(), static_cast<std::size_t>(run.length));
    }
    EXPECT_EQ(lengths, GetParam().runLengths);
    EXPECT_EQ(layout.CharacterCount(), characters);
    for (int offset = 0; offset <= characters; ++offset)
        EXPECT_EQ(geometry.OffsetOfPosition(*geometry.PositionOfOffset(offset)), offset);
    EXPECT_FALSE(geometry.PositionOfOffset(characters + 1));
}

TEST_P(Scripts, OffsetsNameTheSameCharacterAsTheMarkup) {
    const std::u32string page = PageCharacters(layout, 0, layout.CharacterCount());
    ASSERT_GT(page.size(), static_cast<std::size_t>(GetParam().offset));
    EXPECT_EQ(page[static_cast<std::size_t>(GetParam().offset)], GetParam().character);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Scripts,
    testing::Values(
        // "e" and a combining acute accent are two code points.
        ScriptCase{
            "LatinWithCombiningAccents", "cafe\u0301 <B>na\u0308ive</B>", {6, 6}, 8, U'\u0308'},
        ScriptCase{"Greek",
                   "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 "
                   "<I>\u03BA\u03CC\u03C3\u03BC\u03B5</I>",
                   {9, 5},
                   9,
                   U'\u03BA'},
        ScriptCase{"Cyrillic",
                   "\u041F\u0440\u0438\u0432\u0435\u0442 <B>\u043C\u0438\u0440</B>",
                   {7, 3},
                   8,
                   U'\u0438'},
        ScriptCase{
            "Arabic", "\u0645\u0631\u062D\u0628\u0627 <B>\u0628\u0643</B>", {6, 2}, 6, U'\u0628'},
        ScriptCase{"Hebrew",
                   "\u05E9\u05DC\u05D5\u05DD <B>\u05E2\u05D5\u05DC\u05DD</B>",
                   {5, 4},
                   6,
                   U'\u05D5'},
        ScriptCase{"Devanagari",
                   "\u0928\u092E\u0938\u094D\u0924\u0947 <B>\u091C\u0940</B>",
                   {7, 2},
                   3,
                   U'\u094D'},
        ScriptCase{"Thai",
                   "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 <B>\u0E04\u0E23\u0E31\u0E1A</B>",
                   {7, 4},
                   9,
                   U'\u0E31'},
        ScriptCase{"Chinese", "\u4E2D\u6587\u5B57<B>\u6F22</B>", {3, 2}, 4, U'\u6F22'},
        ScriptCase{"Japanese",
                   "\u65E5\u672C\u8A9E\u3068\u304B\u306A\u3002<I>\u30AB\u30BF</I>",
                   {7, 3},
                   8,
                   U'\u30AB'},
        // Four bytes, one code point (two UTF-16 units in a QString).
        ScriptCase{
            "EmojiOfFourBytes", "a\U0001F600b <B>\U0001F44D</B>x", {4, 1, 2}, 4, U'\U0001F44D'}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// Characters of two bytes, of three and of four on one line, ten pixels each:
// a click finds the character under it and a range covers exactly its
// characters.
TEST(MixedWidthCharacters, HitTestsAndRangesCountCodePoints) {
    const std::string markup = "a\u00F1\u65E5\U0001F600<B>\u0416z</B>";
    FixedTextMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    layout.BuildLines(QRect(20, 20, 400, 400));
    const PageGeometry geometry(layout);
    ASSERT_EQ(layout.CharacterCount(), 7); // "añ日😀", " Жz"
    for (int offset = 0; offset < 7; ++offset) {
        TextPosition position;
        QPoint caret;
        ASSERT_TRUE(geometry.PositionFromPoint({20 + offset * 10 + 3, 30}, 0, position, &caret));
        EXPECT_EQ(geometry.OffsetOfPosition(position), offset);
        EXPECT_EQ(caret, QPoint(20 + offset * 10, 20));
    }
    EXPECT_EQ(geometry.RangeRectangles(*geometry.PositionOfOffset(2), *geometry.PositionOfOffset(6),
                                       0, QRect(0, 0, 500, 500)),
              (std::vector<QRect>{{40, 20, 40, 22}}));
    EXPECT_EQ(PageCharacters(layout, 2, 6), U"\u65E5\U0001F600 \u0416");
}

// Records the characters it is asked to measure; a blank is 7 pixels.
class RecordingMeasurer : public FixedTextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override {
        asked.insert(character);
        const QSize extent = FixedTextMeasurer::CharacterExtent(runFlags, character);
        return character == ' ' ? QSize(7, extent.height()) : extent;
    }
    std::set<char32_t> asked;
};

// A line feed at the end of a run was measured, and drawn, as a glyph of its
// own: the font's box for a missing character.
TEST(ControlCharacters, CountAsCharactersButMeasureAsABlank) {
    const std::string markup = "a\tb\nc\rd\n<B>e</B>";
    RecordingMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    ASSERT_EQ(layout.Runs().size(), 2u);
    const TextRun& run = layout.Runs()[0];
    ASSERT_EQ(run.text, "a\tb\nc\rd\n");
    EXPECT_EQ(std::vector<int>(run.charWidths.begin(), run.charWidths.end()),
              (std::vector<int>{10, 7, 10, 7, 10, 7, 10, 7}));
    EXPECT_EQ(measurer.asked.count(U'\t') + measurer.asked.count(U'\n') +
                  measurer.asked.count(U'\r'),
              0u);
    EXPECT_EQ(runtext::ShownText(run, 0, run.length), QStringLiteral("a b c d "));
}

// Text that is not UTF-8 (the page view's own files, a fuzzer): a piece of
// nothing but bytes that continue a character made a run of no characters,
// whose first character was then read past its end.
TEST(MalformedText, BytesThatStartNoCharacterMakeNoRun) {
    const std::vector<std::string> pages = {std::string(60, '\x8F'),
                                            "<B>" + std::string(5, '\xBC') + "</B>x",
                                            std::string("a<I>\x80\x80</I>")};
    for (const std::string& markup : pages) {
        RecordingMeasurer measurer;
        PageLayout layout;
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        layout.BuildLines(QRect(20, 20, 98, 200));
        for (const TextRun& run : layout.Runs())
            EXPECT_GE(run.length, 1);
    }
}

// Characters of two and three bytes are read at once, the rest by the
// decoder: both read every sequence alike, as the tokenizer counts it
// (overlong forms, surrogates, cut sequences, extra continuation bytes).
TEST(MalformedText, ReadAtOnceAsTheDecoderReadsIt) {
    const std::vector<std::string> texts = {
        "caf\xC3\xA9 \xD0\xB6 \xE6\x97\xA5\xE3\x81\x82",
        "\xC3\xA9\x80x",            // one continuation byte too many
        "\xE6\x97\xA5\xA5\xA5",     // two too many
        "\xE6\x97",                 // cut at the end
        "\xE6\x97x",                // cut before ASCII
        "\xC3",                     // a lead byte alone at the end
        "\xC0\xAF\xC1\xBF",         // overlong forms of two bytes
        "\xE0\x80\xAF\xE0\x9F\xBF", // overlong forms of three bytes
        "\xED\xA0\x80\xED\xBF\xBF", // surrogates
        "\xEF\xBF\xBD\xEF\xBF\xBF", // U+FFFD, U+FFFF
        "a\x80\x80"
        "b\xF0\x9F\x98\x80\xE0\xA0\x80",
    };
    for (const std::string& text : texts) {
        std::size_t fast = 0;
        std::size_t decoded = 0;
        while (fast < text.size()) {
            const char32_t character = runtext::NextCharacter(text, fast);
            EXPECT_EQ(character, runtext::DecodeCharacter(text, decoded)) << text;
            ASSERT_EQ(fast, decoded) << text;
        }
    }
}

// A page holding characters of more pages than the table keeps: the table
// starts afresh rather than grow with every page a hostile book shows.
TEST(MeasuredExtents, AreRememberedInBoundedPages) {
    std::string markup;
    int inToken = 0;
    for (char32_t page = 1; page < 1 + TextMeasurer::MaxRememberedPages + 16; ++page) {
        if (page >= 0xD8 && page <= 0xDF)
            continue; // surrogates are no characters
        utf8::Append(markup, (page << 8) | 0x41);
        // Tokens keep 512 characters.
        if (++inToken % 400 == 0)
            markup += "<B></B>";
    }
    FixedTextMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup("x", 1, measurer);
    const int first = measurer.Calls();
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    const int all = measurer.Calls();
    layout.LoadMarkup("x", 1, measurer); // forgotten with the rest: measured again
    EXPECT_EQ(measurer.Calls(), all + first);
}

// As above with a combining mark in every run, so that each run is shaped:
// measuring a shaped run may start the table afresh, and the run's
// direction and height must then come from the new table, never the old.
TEST(MeasuredExtents, StartingAfreshWhileShapingARunLeavesItsStyleValid) {
    std::string markup;
    int inToken = 0;
    for (char32_t page = 1; page < 1 + TextMeasurer::MaxRememberedPages + 16; ++page) {
        if (page >= 0xD8 && page <= 0xDF)
            continue; // surrogates are no characters
        utf8::Append(markup, (page << 8) | 0x41);
        if (++inToken % 400 == 0)
            markup += "\xCC\x81<B></B>"; // U+0301 ends the run
    }
    markup += "\xCC\x81";
    FixedTextMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    ASSERT_FALSE(layout.Runs().empty());
    for (const TextRun& run : layout.Runs()) {
        EXPECT_TRUE(run.shaped);
        EXPECT_EQ(run.height, 20);
    }
}

// The characters of a line, as UTF-8.
std::string LineText(const PageLayout& layout, const TextLine& line) {
    std::string text;
    for (TextPosition p = line.start;; p = layout.Successor(p)) {
        utf8::Append(text, runtext::CharacterAt(*p.run, p.index));
        if (p == line.end)
            break;
    }
    return text;
}

struct BreakCase {
    const char* name;
    std::string markup;
    int widthInCharacters;
    std::vector<std::string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* out) {
    *out << c.name;
}

class IdeographicBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(IdeographicBreaks, FallBetweenCharactersOfChineseAndJapanese) {
    FixedTextMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(GetParam().markup.data(), static_cast<int>(GetParam().markup.size()),
                      measurer);
    layout.BuildLines(QRect(20, 20, GetParam().widthInCharacters * 10, 400));
    std::vector<std::string> lines;
    for (const TextLine& line : layout.Lines())
        lines.push_back(LineText(layout, line));
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IdeographicBreaks,
    testing::Values(
        // Not back at the blank: the line takes what fits.
        BreakCase{"LaterThanTheLastBlank",
                  "ab \u65E5\u672C\u8A9E\u3067\u3059\u3002",
                  6,
                  {"ab \u65E5\u672C\u8A9E", "\u3067\u3059\u3002"}},
        // No line starts with a full stop...
        BreakCase{"NotBeforeClosingPunctuation",
                  "\u65E5\u672C\u8A9E\u3067\u3059\u3002",
                  5,
                  {"\u65E5\u672C\u8A9E\u3067", "\u3059\u3002"}},
        // ...nor ends with an opening bracket, nor starts with a closing one.
        BreakCase{"NotAfterAnOpeningBracket",
                  "ab\u300C\u304B\u304E\u300D",
                  3,
                  {"ab", "\u300C\u304B", "\u304E\u300D"}},
        BreakCase{"ChineseFillsEachLine",
                  "\u4E2D\u6587\u7684\u6587\u5B57\u5728\u8FD9\u91CC",
                  3,
                  {"\u4E2D\u6587\u7684", "\u6587\u5B57\u5728", "\u8FD9\u91CC"}},
        // Latin words still break only at blanks.
        BreakCase{"LatinKeepsItsBlanks", "caf\u00E9 na\u00EFve", 7, {"caf\u00E9 ", "na\u00EFve"}}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// "cafe" with a combining acute accent and "s": a run the platform shapes,
// whose cluster "e" + U+0301 is ten pixels wide on its "e".
class Clusters : public testing::Test {
protected:
    void SetUp() override {
        const std::string markup = "cafe\u0301s";
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        layout.BuildLines(QRect(20, 20, 400, 400));
        ASSERT_TRUE(layout.Runs().front().shaped);
    }
    int Hit(int x) const {
        TextPosition position;
        EXPECT_TRUE(geometry.PositionFromPoint({x, 30}, 0, position, nullptr));
        return geometry.OffsetOfPosition(position);
    }
    FixedTextMeasurer measurer;
    PageLayout layout;
    PageGeometry geometry{layout};
};

TEST_F(Clusters, GiveTheirWidthToTheirFirstCharacter) {
    const TextRun& run = layout.Runs().front();
    EXPECT_EQ(std::vector<int>(run.charWidths.begin(), run.charWidths.end()),
              (std::vector<int>{10, 10, 10, 10, 0, 10}));
}

TEST_F(Clusters, HitTestsNeverLandInsideOne) {
    EXPECT_EQ(Hit(52), 3); // the left half of "é": before it
    EXPECT_EQ(Hit(58), 5); // the right half: after the accent too
    EXPECT_EQ(Hit(62), 5);
}

TEST_F(Clusters, EdgesSnapToWholeClusters) {
    const TextPosition inside = *geometry.PositionOfOffset(4);
    EXPECT_EQ(geometry.OffsetOfPosition(geometry.SnapToCluster(inside, true)), 5);
    EXPECT_EQ(geometry.OffsetOfPosition(geometry.SnapToCluster(inside, false)), 3);
    const TextPosition start = *geometry.PositionOfOffset(3);
    EXPECT_EQ(geometry.SnapToCluster(start, true), start);
}

// A Hebrew paragraph: "אב " then a bold "גד" then an italic " xy", in a
// text area 200 pixels wide from x = 20. The line is aligned right and its
// runs go from right to left.
class RightToLeft : public testing::Test {
protected:
    void SetUp() override {
        const std::string markup = "<P>\u05D0\u05D1 <B>\u05D2\u05D3</B><I>xy</I>";
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        layout.BuildLines(QRect(20, 20, 200, 400));
        ASSERT_EQ(layout.LineCount(), 1);
    }
    FixedTextMeasurer measurer;
    PageLayout layout;
    PageGeometry geometry{layout};
};

TEST_F(RightToLeft, ParagraphRunsGoFromTheRightEdge) {
    ASSERT_TRUE(layout.Lines()[0].rightToLeft);
    const std::vector<PageGeometry::LinePiece> pieces = geometry.PiecesOf(layout.Lines()[0], 20);
    ASSERT_EQ(pieces.size(), 3u);
    // Left to right: " xy" (left to right within), "גד", "אב ".
    EXPECT_EQ(pieces[0].run, &layout.Runs()[2]);
    EXPECT_FALSE(pieces[0].rightToLeft);
    EXPECT_EQ(pieces[0].left, 140);
    EXPECT_EQ(pieces[1].run, &layout.Runs()[1]);
    EXPECT_TRUE(pieces[1].rightToLeft);
    EXPECT_EQ(pieces[1].left, 170);
    EXPECT_EQ(pieces[2].run, &layout.Runs()[0]);
    EXPECT_EQ(pieces[2].left, 190);
    EXPECT_EQ(pieces[2].left + pieces[2].width, 220);
}

TEST_F(RightToLeft, ClickingACharacterFindsItAndRangesCoverIt) {
    // "א", offset 0, lies at x 210..220, "ב" at 200..210, "ג" at 180..190;
    // " xy" at 140..170.
    const auto hit = [&](int x) {
        TextPosition position;
        QPoint caret;
        EXPECT_TRUE(geometry.PositionFromPoint({x, 30}, 0, position, &caret)) << x;
        return std::pair(geometry.OffsetOfPosition(position), caret.x());
    };
    EXPECT_EQ(hit(218), std::pair(0, 220)); // the right half of "א": before it
    EXPECT_EQ(hit(212), std::pair(1, 210)); // its left half: after it
    EXPECT_EQ(hit(188), std::pair(3, 190));
    EXPECT_EQ(hit(152), std::pair(6, 150)); // "x", left to right within its run
    EXPECT_EQ(hit(158), std::pair(7, 160));
    EXPECT_EQ(hit(230), std::pair(0, 220)); // right of the line: its first character
    EXPECT_EQ(geometry.RangeRectangles(*geometry.PositionOfOffset(0), *geometry.PositionOfOffset(4),
                                       0, QRect(0, 0, 240, 200)),
              (std::vector<QRect>{{180, 20, 40, 22}}));
    TextPosition position;
    EXPECT_FALSE(geometry.PositionFromPoint({130, 30}, 0, position, nullptr)); // beyond its end
}

} // namespace
