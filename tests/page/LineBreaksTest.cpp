// Where lines end: words whole across runs, cut only when wider than the
// line, breaks as Unicode's line breaking gives them, and the table that
// reads Latin, Greek, Cyrillic and ideographs agreeing with the platform.
#include "page/LineBreaks.h"

#include "LineText.h"
#include "page/FixedTextMeasurer.h"
#include "page/PageLayout.h"
#include "page/RunText.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LineTexts(const PageLayout& layout) {
    std::vector<std::string> texts;
    for (const TextLine& line : layout.Lines())
        texts.push_back(LineText(layout, line));
    return texts;
}

struct BreakCase {
    const char* name;
    std::string markup;
    int widthInCharacters; // of 10 pixels
    std::vector<std::string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* out) {
    *out << c.name;
}

class LineEnds : public testing::TestWithParam<BreakCase> {};

TEST_P(LineEnds, FallWhereALineMayBreak) {
    FixedTextMeasurer measurer;
    PageLayout layout;
    const BreakCase& c = GetParam();
    layout.LoadMarkup(c.markup.data(), static_cast<int>(c.markup.size()), measurer);
    layout.BuildLines(QRect(20, 20, c.widthInCharacters * 10, 400));
    EXPECT_EQ(LineTexts(layout), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineEnds,
    testing::Values(
        // The run after the tag starts a word: it moves to the next line
        // whole rather than being split where the line is full.
        BreakCase{"WordAfterAStyleTagMovesWhole",
                  "The <B>testing </B>distribution",
                  20,
                  {"The testing ", "distribution"}},
        // A paragraph's first piece carries no blank: "Web" and "booting"
        // are one word over two runs.
        BreakCase{"WordOverTwoRunsMovesWhole",
                  "<P><B>See Web</B>booting now",
                  11,
                  {"See ", "Webbooting ", "now"}},
        BreakCase{"WordInALinkMovesWhole",
                  "call <A href=page2>the Anvil, </A>stands",
                  7,
                  {"call ", "the ", "Anvil, ", "stands"}},
        BreakCase{"LinkSpanningABreak",
                  "see <A href=page2>the anvil press</A> now",
                  10,
                  {"see the ", "anvil ", "press now"}},
        // Alone wider than the line, a word is cut where the line is full,
        // across runs too.
        BreakCase{
            "WordWiderThanTheLineIsCut", "ab <B>abc</B>defghij", 5, {"ab ", "abc ", "defgh", "ij"}},
        BreakCase{
            "WordOverRunsWiderThanTheLineIsCut", "<P><B>abc</B>defghij", 5, {"abcde", "fghij"}},
        // Not before a hyphen, but after it; never before closing
        // punctuation, even after a blank.
        BreakCase{"AfterAHyphen", "a well-known word", 8, {"a well-", "known ", "word"}},
        BreakCase{"NotBeforeClosingPunctuation", "<P><B>one</B>) two", 4, {"one) ", "two"}},
        // A number holds together: "$(12.50)%".
        BreakCase{"NumberHoldsTogether", "pay $(12.50)% now", 10, {"pay ", "$(12.50)% ", "now"}},
        // A blank that starts a paragraph takes no width, so the word after
        // it fills the line.
        BreakCase{"BlankAtALineStart", "one<P>abcd", 4, {"one", " abcd"}},
        // The blank carried before a full stop takes no width, and the
        // line does not break before the stop.
        BreakCase{"CarriedBlankBeforeAFullStop", "lazy <B>dog</B>.", 9, {"lazy dog ."}},
        BreakCase{"CarriedBlankBeforeAFullStopMovesWithItsWord",
                  "the lazy <B>dog</B>.",
                  9,
                  {"the lazy ", "dog ."}},
        // No line starts with an ideographic full stop: the last ideograph
        // before it goes down with it, from the run before.
        BreakCase{"IdeographicStopAfterAStyleTag",
                  "<P><B>\u65E5\u672C\u8A9E</B>\u3002\u3067\u3059",
                  3,
                  {"\u65E5\u672C", "\u8A9E\u3002\u3067", "\u3059"}},
        BreakCase{"ChineseAfterLatin",
                  "ab \u4E2D\u6587\u7684\u6587\u5B57",
                  5,
                  {"ab \u4E2D\u6587", "\u7684\u6587\u5B57"}},
        // Right to left: the same ends, the platform's finder reading.
        BreakCase{"HebrewWordAfterAStyleTag",
                  "\u05E9\u05DC\u05D5\u05DD <B>\u05E2\u05D5\u05DC\u05DD "
                  "</B>\u05D2\u05D3\u05D5\u05DC\u05D4",
                  12,
                  {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ",
                   "\u05D2\u05D3\u05D5\u05DC\u05D4"}},
        BreakCase{"CyrillicWordAfterAStyleTag",
                  "\u043A\u043D\u0438\u0433\u0430 <I>\u0438 </I>\u0447\u0438\u0442\u0430\u0442"
                  "\u0435\u043B\u044C",
                  10,
                  {"\u043A\u043D\u0438\u0433\u0430 \u0438 ",
                   "\u0447\u0438\u0442\u0430\u0442\u0435\u043B\u044C"}}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// Text of the characters the table reads, in runs of every style.
std::string TableText(std::uint32_t seed) {
    static const std::vector<std::string> Pieces = {
        "a",      "Z",      " ",      "  ",     "(",      ")",      "[",      "]",      "{",
        "}",      "\"",     "'",      "!",      "?",      ",",      ".",      ":",      ";",
        "-",      "/",      "%",      "$",      "+",      "\\",     "|",      "#",      "*",
        "\t",     "\x01",   "\xE9",   "\xFF",   "\u00DF", "\u0451", "\u03A9", "\u00AB", "\u00BB",
        "\u201C", "\u201D", "\u2018", "\u2019", "\u2013", "\u2014", "\u2026", "\u00A0", "\u65E5",
        "\u3002", "\u300C", "\u300D", "\u30FC", "<B>",    "</B>",   "<I>",    "</I>",   "word"};
    std::string text;
    for (int i = 0; i < 48; ++i) {
        seed = seed * 1664525u + 1013904223u;
        text += Pieces[(seed >> 8) % Pieces.size()];
    }
    return text;
}

TEST(TableOfBreaks, AgreesWithThePlatformOnTheCharactersItReads) {
    FixedTextMeasurer measurer;
    for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
        const std::string markup = TableText(seed);
        PageLayout layout;
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        const std::vector<TextRun>& runs = layout.Runs();
        if (runs.empty())
            continue;
        const TextRun* first = runs.data();
        const TextRun* end = runs.data() + runs.size();
        ASSERT_TRUE(linebreaks::TableKnows(first, end)) << markup;
        std::vector<unsigned char> marks(static_cast<std::size_t>(layout.CharacterCount()));
        linebreaks::MarkParagraphByPlatform(first, end, marks.data());
        std::size_t at = 0;
        for (const TextRun* run = first; run != end; ++run) {
            for (int i = 0; i < run->length; ++i, ++at) {
                const bool platform = marks[at] & linebreaks::BreakBefore;
                ASSERT_EQ(linebreaks::TableMayBreakBefore({first, end}, run, i), platform)
                    << "seed " << seed << " before character " << at << " (U+" << std::hex
                    << static_cast<std::uint32_t>(runtext::CharacterAt(*run, i)) << std::dec
                    << ") of " << markup;
                ASSERT_EQ(linebreaks::TableLastBreak({first, end}, *run, i, i) == i, platform)
                    << "seed " << seed << " before character " << at << " of " << markup;
            }
        }
    }
}

TEST(TableOfBreaks, LeavesOtherScriptsToThePlatform) {
    FixedTextMeasurer measurer;
    // Thai, Arabic, Devanagari, a combining accent, an emoji.
    for (const std::string markup :
         {"\u0E20\u0E32\u0E29\u0E32", "\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
          "\u0939\u093F\u0928\u094D\u0926\u0940", "cafe\u0301", "ok \U0001F600"}) {
        PageLayout layout;
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        const TextRun* first = layout.Runs().data();
        EXPECT_FALSE(linebreaks::TableKnows(first, first + layout.Runs().size())) << markup;
    }
}

// The sample book's first page once split "call t / he Anvil" and
// "Skellb / y": at no width does a line now end inside a word that fits on
// a line of its own.
TEST(SampleBook, NoWordIsSplitThatFitsALine) {
    QFile file(QStringLiteral(ULK_SOURCE_DIR "/server/sample/books/carrow-head/pages/1.ulkp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray markup = file.readAll();
    FixedTextMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(markup.constData(), static_cast<int>(markup.size()), measurer);
    const auto isLetter = [](const TextPosition& p) {
        const char32_t c = runtext::CharacterAt(*p.run, p.index);
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    };
    for (int width = 12; width <= 90; ++width) {
        layout.BuildLines(QRect(20, 20, width * 10, 400));
        const std::vector<TextLine>& lines = layout.Lines();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const TextPosition next = layout.Successor(lines[i].end);
            if (!isLetter(lines[i].end) || next.IsEndOfPage() || !isLetter(next) ||
                (next.index == 0 && (next.run->flags & RUN_PARAGRAPH)))
                continue;
            // Inside a word: only where the word alone fills the line.
            std::string word = LineText(layout, lines[i]);
            word = word.substr(word.rfind(' ') == std::string::npos ? 0 : word.rfind(' ') + 1);
            EXPECT_EQ(static_cast<int>(word.size()), width)
                << "width " << width << ": \"" << LineText(layout, lines[i]) << "\" / \""
                << LineText(layout, lines[i + 1]) << "\"";
        }
    }
}

} // namespace
