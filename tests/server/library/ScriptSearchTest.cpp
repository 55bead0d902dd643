// Find in every script: Unicode case folding, whole words (by ICU's word
// breaks where a script has no blanks), and short Chinese and Japanese
// texts that the trigram index cannot look up, on both stores.
#include "server/library/BookSearch.h"
#include "server/library/TextSearch.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/StoreParameter.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

// One question to ContainsText and its answer: whether needle occurs in text under the two
// switches.
struct ScriptCase {
    // Also the last part of the test's name, so it must be unique in the table and hold only ASCII
    // letters, digits or underscores.
    const char* name;
    const char* text;
    const char* needle;
    // True compares the characters as they are; false folds both sides first, so that "ÉTÉ" finds
    // "été".
    bool matchCase;
    // True accepts a match only where it begins and ends at word boundaries; one refused match
    // must not hide a later one that fits.
    bool wholeWord;
    bool found;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of the struct's raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class ContainsTextInScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(ContainsTextInScripts, MatchesAsAsked) {
    const ScriptCase& c = GetParam();
    EXPECT_EQ(ContainsText(c.text, c.needle, c.matchCase, c.wholeWord), c.found);
}

// Folding can change a string's length: the Kelvin sign takes three bytes in UTF-8 and folds to a
// one-byte k, so a needle of six bytes must be found in a text of two, and raw sizes cannot rule
// out a match. Folding goes character by character: ß equals its capital but not SS. Accents
// count, except that Greek capitals without them find accented words while case is ignored. For
// whole words, "abc" ends at a word break before 日本 but not before мир, since Latin and Cyrillic
// letters run together into one word.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainsTextInScripts,
    testing::Values(
        ScriptCase{"LatinAccentsFold", "un été chaud", "ÉTÉ", false, false, true},
        ScriptCase{"LatinMatchCaseStaysExact", "un été chaud", "ÉTÉ", true, false, false},
        ScriptCase{"LatinAccentIsNotItsLetter", "un été chaud", "ETE", false, false, false},
        ScriptCase{"SharpSIsNoDoubleS", "die Straße", "STRASSE", false, false, false},
        ScriptCase{"CapitalSharpSFolds", "die Straße", "STRA\u1E9EE", false, false, true},
        ScriptCase{"MicroSignIsMu", "5 \u03BCm", "\u00B5m", false, false, true},
        ScriptCase{"KelvinSignIsShorterFolded", "kk", "\u212A\u212A", false, false, true},
        ScriptCase{"GreekFinalSigma", "της σοφίας", "ΣΟΦΊΑΣ", false, false, true},
        ScriptCase{"GreekWholeWordRefusesPart", "της σοφίας", "ΣΟΦΊΑ", false, true, false},
        // Capitals are written without accents: "ΣΟΦΙΑ" is the heading of "σοφία".
        ScriptCase{"GreekCapitalsWithoutAccents", "η σοφία", "ΣΟΦΙΑ", false, true, true},
        ScriptCase{"GreekAccentsKeptWithCase", "η σοφία", "σοφια", true, false, false},
        ScriptCase{"CyrillicFolds", "Привет, мир!", "ПРИВЕТ", false, false, true},
        ScriptCase{"CyrillicWholeWord", "Привет, мир!", "МИР", false, true, true},
        ScriptCase{"CyrillicWholeWordRefusesPart", "Привет, мира!", "МИР", false, true, false},
        ScriptCase{"ArabicWholeWord", "هذا كتاب جميل", "كتاب", false, true, true},
        ScriptCase{"ArabicWholeWordRefusesPart", "هذا كتاب جميل", "كتا", false, true, false},
        ScriptCase{"HebrewWholeWord", "שלום עולם", "עולם", false, true, true},
        ScriptCase{"HebrewWholeWordRefusesPart", "שלום עולם", "של", false, true, false},
        // The vowel sign after the match continues its last letter.
        ScriptCase{"DevanagariWithinAWord", "हिन्दी भाषा", "हिन्द", false, false, true},
        ScriptCase{"DevanagariMarkContinuesTheWord", "हिन्दी भाषा", "हिन्द", false, true, false},
        ScriptCase{"DevanagariWholeWord", "हिन्दी भाषा", "भाषा", false, true, true},
        ScriptCase{"ThaiWholeWord", "ภาษาไทยง่าย", "ไทย", false, true, true},
        ScriptCase{"ThaiWholeWordRefusesPart", "ภาษาไทยง่าย", "ภาษาไ", false, true, false},
        ScriptCase{"ChineseWholeWord", "我喜欢读书。", "读书", false, true, true},
        ScriptCase{"ChineseWholeWordRefusesPart", "我喜欢读书。", "喜", false, true, false},
        ScriptCase{"ChineseAcrossWords", "我喜欢读书。", "欢读", false, false, true},
        ScriptCase{"ChineseWholeWordRefusesAcrossWords", "我喜欢读书。", "欢读", false, true,
                   false},
        // ICU takes 日本語 for one word; the second 本 is one of its own.
        ScriptCase{"JapaneseWithinAWord", "日本語の本を読む", "日本", false, false, true},
        ScriptCase{"JapaneseWholeWordRefusesPart", "日本語の本を読む", "日本", false, true, false},
        ScriptCase{"JapaneseOneCharacterWord", "日本語の本を読む", "本", false, true, true},
        ScriptCase{"LatinBesideHanIsAWord", "ABC日本", "abc", false, true, true},
        ScriptCase{"LatinBesideCyrillicIsNot", "abcмир", "abc", false, true, false},
        // Every match of a mark inside one word continues it, however many.
        ScriptCase{"MarksOfOneWordAreNoWord", "a\u0301\u0301\u0301\u0301 b", "\u0301\u0301", true,
                   true, false},
        ScriptCase{"MarksAfterABlankAreAWordOfTheirOwn", "a \u0301\u0301 b", "\u0301\u0301", true,
                   true, true},
        ScriptCase{"SecondMatchInAHanRunIsAWord", "读书我读书", "读书", false, true, true}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// A trigram needs three characters, so a shorter text leaves nothing to look up and gives "".
// Counting UTF-8 bytes would take the single 书 for a full trigram.
TEST(IndexedPart, CountsCharactersNotBytes) {
    EXPECT_EQ(IndexedPart("书"), "");   // three bytes, one character
    EXPECT_EQ(IndexedPart("读书"), ""); // six bytes, two characters
    EXPECT_EQ(IndexedPart("日本語"), "日本語");
    EXPECT_EQ(IndexedPart("été"), "été"); // five bytes, three characters
}

// The text is counted after its blanks are tidied: " 读书 " is four characters as typed but two once
// trimmed, while "a  b" shrinks to three and still qualifies.
TEST(UsesTrigramIndex, CountsTheTypedTextInCharacters) {
    EXPECT_FALSE(UsesTrigramIndex(" 读书 "));
    EXPECT_TRUE(UsesTrigramIndex("日本語"));
    EXPECT_TRUE(UsesTrigramIndex("a  b")); // one blank between, as in a page
    EXPECT_FALSE(UsesTrigramIndex("ab"));
}

struct FindCase {
    // Used only in the failure trace, so it need not be unique or fit a test name.
    const char* name;
    const char* text;
    bool matchCase;
    bool wholeWord;
    // The number of the page that must be found, or nullopt when no page may match.
    std::optional<int> found;
};

// The base fixture supplies location_, an empty library on the store that the test parameter
// names.
class FindInScripts : public test::EmptyLibraryTest {};

TEST_P(FindInScripts, FindsEveryScriptOnEitherStore) {
    LibraryStore store(*location_);
    BookData book;
    book.title = "Scripts";
    // A page's place in this list is its number, which the cases below expect; inserting one in
    // the middle shifts them all, and adding one at the end moves the start page set in the query.
    book.pages = {
        "<P>Un été à Paris.</P>",                  // 0
        "<P>Η αρχή της σοφίας.</P>",               // 1
        "<P>Привет, мир!</P>",                     // 2
        "<P>هذا كتاب جميل.</P>",                   // 3
        "<P>שלום עולם.</P>",                       // 4
        "<P>हिन्दी भाषा सुंदर है।</P>",                // 5
        "<P>ภาษาไทยง่าย</P>",                       // 6
        "<P>我喜欢读书。</P>",                     // 7
        "<P>日本語の本を読む。</P>",               // 8
        "<H1>ᲡᲐᲥᲐᲠᲗᲕᲔᲚᲝ</H1>", // 9: Georgian capitals (Unicode 11)
    };
    const int id = store.AddBook(book);
    // Needles under three characters, such as 书 and 日本, have no trigram and must be found without
    // the index, while 日本語 is long enough to use it. The Georgian needle is in small letters and
    // the page in capitals, so it matches only if both sides are folded alike.
    const std::vector<FindCase> cases{
        {"Latin", "ÉTÉ", false, false, 0},
        {"LatinMatchCase", "ÉTÉ", true, false, std::nullopt},
        {"GreekFinalSigma", "ΣΟΦΊΑΣ", false, true, 1},
        {"Cyrillic", "ПРИВЕТ", false, false, 2},
        {"CyrillicWholeWord", "МИР", false, true, 2},
        {"Arabic", "كتاب", false, true, 3},
        {"Hebrew", "עולם", false, true, 4},
        {"DevanagariPart", "हिन्द", false, false, 5},
        {"DevanagariPartIsNoWord", "हिन्द", false, true, std::nullopt},
        {"Thai", "ไทย", false, true, 6},
        {"ChineseOneCharacter", "书", false, false, 7},
        {"ChineseTwoCharacters", "读书", false, true, 7},
        {"ChinesePartIsNoWord", "喜", false, true, std::nullopt},
        {"JapaneseTwoCharacters", "日本", false, false, 8},
        {"JapanesePartIsNoWord", "日本", false, true, std::nullopt},
        {"JapaneseOneCharacterWord", "本", false, true, 8},
        {"JapaneseThroughTheIndex", "日本語", false, false, 8},
        // The index holds the folded text, whatever its own folding knows.
        {"GeorgianCapitals", "საქართველო", false, false, 9},
        {"Nowhere", "ничего", false, false, std::nullopt},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        FindQuery query;
        query.book = id;
        // The Georgian row expects page 9 itself, so after wrapping round, the search must also
        // look at the page it started from.
        query.page = 9; // the last page, so the search starts from the first
        query.text = c.text;
        query.matchCase = c.matchCase;
        query.wholeWord = c.wholeWord;
        // The result is a page number, not a position, so each needle that is found must match on
        // one page only, or the first such page would hide the intended one.
        EXPECT_EQ(FindNextPage(store, query), c.found);
    }
}

// Runs the whole list once for each store, so that both must give the same pages.
INSTANTIATE_TEST_SUITE_P(Both, FindInScripts, test::BothStores(), test::StoreParamName);

} // namespace
} // namespace ulklibrary
