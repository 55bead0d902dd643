// Character offsets are stored data: highlights live on the server by them,
// and the server's own reading of a page (Find, the index) must land on the
// same characters as the reader's layout.
#include "GeneratedMarkup.h"
#include "page/FixedTextMeasurer.h"
#include "page/PageGeometry.h"
#include "page/PageLayout.h"
#include "server/books/VisibleText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The reader's side of the comparison: the text of a page's runs joined without separators, so
// that a position in it counts just what the runs hold.
struct ReaderPage {
    std::string text;                 // every character of every run, in page order
    std::vector<int> paragraphStarts; // offsets of the runs that start a paragraph
};

// The caller owns the layout and goes on using it after the call, for CharacterCount or a
// PageGeometry; the returned page holds its own copy of the text.
ReaderPage ReadAsReader(const std::string& markup, PageLayout& layout) {
    FixedTextMeasurer measurer;
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    ReaderPage page;
    for (const TextRun& run : layout.Runs()) {
        // The size is read before the run's text is added, so the run's own first character is
        // recorded: after "Title" and "Text", "More" starts at 9.
        if (run.flags & RUN_PARAGRAPH)
            page.paragraphStarts.push_back(static_cast<int>(page.text.size()));
        page.text += run.text;
    }
    return page;
}

// The server's text must stand for the reader's characters one for one:
// a letter for the same letter at the offset the map gives, a blank for
// whitespace only, or for nothing where a paragraph starts. Both count
// characters (code points; a malformed byte is one U+FFFD).
void ExpectServerCountsAsReader(const std::string& markup) {
    SCOPED_TRACE(testing::Message() << "markup: " << testing::PrintToString(markup));
    PageLayout layout;
    const ReaderPage reader = ReadAsReader(markup, layout);
    const ulklibrary::VisibleTextMap map = ulklibrary::MapVisibleText(markup);
    ASSERT_EQ(map.text, ulklibrary::VisibleText(markup));
    std::vector<char32_t> readerCharacters;
    for (std::size_t at = 0; at < reader.text.size();) {
        const utf8::Decoded character = utf8::DecodeAt(reader.text, at);
        readerCharacters.push_back(character.codePoint);
        at += character.length;
    }
    ASSERT_EQ(layout.CharacterCount(), static_cast<int>(readerCharacters.size()));

    // Covers from up to but not including to, so an empty range passes. A no-break space is not
    // whitespace here.
    const auto whitespaceOnly = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const char32_t c = readerCharacters[static_cast<std::size_t>(i)];
            if (!(c == ' ' || (c >= 9 && c <= 13)))
                return false;
        }
        return true;
    };
    const int first = map.ReaderOffset(0);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(whitespaceOnly(0, first));
    for (std::size_t i = 0; i < map.text.size();) {
        const utf8::Decoded character = utf8::DecodeAt(map.text, i);
        const std::size_t next = i + character.length;
        // This from is the previous step's to, so the steps join without gaps. With the checks
        // before and after the loop, no reader character can go missing unless it is whitespace.
        const int from = map.ReaderOffset(i);
        const int to = map.ReaderOffset(next);
        ASSERT_LE(from, to) << "at " << i;
        ASSERT_LE(to, static_cast<int>(readerCharacters.size())) << "at " << i;
        if (map.text[i] != ' ') {
            // One server character must stand for exactly one reader character. With to already
            // held within the page, this also keeps the index from in range on the next line.
            ASSERT_EQ(to, from + 1) << "at " << i;
            ASSERT_EQ(readerCharacters[static_cast<std::size_t>(from)], character.codePoint)
                << "at " << i;
        } else if (to == from) {
            EXPECT_NE(std::find(reader.paragraphStarts.begin(), reader.paragraphStarts.end(), to),
                      reader.paragraphStarts.end())
                << "a blank the reader lacks at " << i << " starts no paragraph";
        } else {
            // One server blank may cover several reader characters, such as a line feed followed
            // by a carried blank.
            EXPECT_TRUE(whitespaceOnly(from, to)) << "at " << i;
        }
        i = next;
    }
    // What the reader has beyond the server's last character may only be whitespace; anything else
    // would be text the server lost.
    EXPECT_TRUE(whitespaceOnly(map.ReaderOffset(map.text.size()),
                               static_cast<int>(readerCharacters.size())));
}

struct OffsetCase {
    const char* name;
    std::string markup;
    std::string readerText; // the runs' characters, which offsets count
    // Plain ASCII, since its size in bytes is also used as its count of characters.
    std::string word;
    int offset; // of the word's first character
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << c.name;
}

class Offsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(Offsets, ReaderAndServerPlaceTheWordAlike) {
    const OffsetCase& c = GetParam();
    PageLayout layout;
    const ReaderPage reader = ReadAsReader(c.markup, layout);
    EXPECT_EQ(reader.text, c.readerText);
    // find gives the first match, so the word must not occur earlier in the page's text.
    ASSERT_EQ(reader.text.find(c.word), static_cast<std::size_t>(c.offset));

    const PageGeometry geometry(layout);
    // Without a run to point into, the test must stop here, before position->run is read.
    const auto position = geometry.PositionOfOffset(c.offset);
    ASSERT_TRUE(position && !position->IsEndOfPage());
    EXPECT_EQ(position->run->text[static_cast<std::size_t>(position->index)], c.word.front());
    EXPECT_EQ(geometry.OffsetOfPosition(*position), c.offset);

    const ulklibrary::VisibleTextMap map = ulklibrary::MapVisibleText(c.markup);
    // The word's place in the server's own text may differ from c.offset; only the mapped value
    // must agree.
    const std::size_t found = map.text.find(c.word);
    ASSERT_NE(found, std::string::npos) << map.text;
    EXPECT_EQ(map.ReaderOffset(found), c.offset);
    // The end must map as well as the start: "world" at 6 ends at 11.
    EXPECT_EQ(map.ReaderOffset(found + c.word.size()), c.offset + static_cast<int>(c.word.size()));
    ExpectServerCountsAsReader(c.markup);
}

// In TokenTextCapped 512 of the 600 letters are kept, the carried blank takes offset 512 and "end"
// starts at 513. The s suffix in NulEndsTokenText keeps the NUL and what follows it in the string.
INSTANTIATE_TEST_SUITE_P(
    Markup, Offsets,
    testing::Values(
        OffsetCase{"ParagraphKeepsCarriedBlank", "Hello<P>world", "Hello world", "world", 6},
        OffsetCase{"ParagraphAfterItalic", "<P>Some <I>italic</I></P><P>Next", "Some italic Next",
                   "Next", 12},
        OffsetCase{"ParagraphRunCarriesNone", "<H1>Title</H1>Text<P>More", "TitleTextMore", "More",
                   9},
        OffsetCase{"LineFeedThenCarriedBlank", "one\n<P>two three", "one\n two three", "three", 9},
        OffsetCase{"WhitespaceCollapsedInToken", "a\n  \t b <B>c</B>", "a\nb c", "c", 4},
        OffsetCase{"AnchorEndDropsItsBlank", "See <A href=page3>the page</A>. End",
                   "See the page . End", "End", 15},
        OffsetCase{"LessThanAsText", "x < y<B>z", "x < y z", "z", 6},
        OffsetCase{"NulEndsTokenText", "ab\0cd<B>ef"s, "ab ef", "ef", 3},
        OffsetCase{"TokenTextCapped", std::string(600, 'x') + "<B>end",
                   std::string(512, 'x') + " end", "end", 513}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

TEST(ServerText, CountsAsTheReaderOnGeneratedPages) {
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        ExpectServerCountsAsReader(GeneratedMarkup(seed));
        // A failed ASSERT in the helper returns only from the helper; this check ends the loop at
        // the first such seed.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
