// The index built from the text in every script: words found whole (by
// ICU's word breaks where a script has no blanks), looked up by a typed
// word in any case, and contexts cut at characters.
#include "server/books/IndexBuilder.h"

#include "text/Utf8.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

struct IndexCase {
    const char* name;
    const char* page;  // the markup of page 1 (page 0 is empty)
    const char* typed; // what a reader looks up
    const char* word;  // the word of the row it finds, or nullptr for none
};

void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << c.name;
}

class IndexInScripts : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexInScripts, FindsTheWordTypedInAnyCase) {
    const IndexCase& c = GetParam();
    const std::vector<IndexRow> rows = BuildIndex({"", c.page}, {});
    std::optional<IndexRow> found;
    for (const IndexRow& row : rows) {
        EXPECT_TRUE(utf8::IsValid(row.word));
        EXPECT_TRUE(utf8::IsValid(row.context));
        if (IndexWordKey(row.word) == IndexWordKey(c.typed))
            found = row;
    }
    if (!c.word) {
        EXPECT_FALSE(found) << found->word;
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->word, c.word);
    EXPECT_EQ(found->page, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IndexInScripts,
    testing::Values(IndexCase{"Latin", "<P>Un été à Paris.</P>", "ÉTÉ", "été"},
                    IndexCase{"LatinShortWordsStayOut", "<P>Un été à Paris.</P>", "un", nullptr},
                    IndexCase{"Greek", "<P>Η ΑΡΧΉ της σοφίας.</P>", "ΣΟΦΊΑΣ", "σοφίας"},
                    IndexCase{"GreekCapitals", "<P>Η ΑΡΧΉ της σοφίας.</P>", "αρχή", "ΑΡΧΉ"},
                    IndexCase{"Cyrillic", "<P>Привет, мир!</P>", "ПРИВЕТ", "Привет"},
                    IndexCase{"Arabic", "<P>هذا كتاب جميل.</P>", "كتاب", "كتاب"},
                    IndexCase{"Hebrew", "<P>שלום עולם.</P>", "עולם", "עולם"},
                    // Vowel signs and the virama are marks: the word keeps them.
                    IndexCase{"Devanagari", "<P>हिन्दी भाषा सुंदर है।</P>", "हिन्दी", "हिन्दी"},
                    IndexCase{"DevanagariNoPartWord", "<P>हिन्दी भाषा सुंदर है।</P>", "हिन्द", nullptr},
                    IndexCase{"Thai", "<P>ภาษาไทยง่าย</P>", "ไทย", "ไทย"},
                    IndexCase{"ChineseTwoCharacters", "<P>我喜欢读书。</P>", "读书", "读书"},
                    IndexCase{"ChineseNoRunAsAWord", "<P>我喜欢读书。</P>", "我喜欢读书", nullptr},
                    IndexCase{"JapaneseWord", "<P>日本語の本を読む。</P>", "日本語", "日本語"},
                    IndexCase{"JapaneseParticlesStayOut", "<P>日本語の本を読む。</P>", "の",
                              nullptr},
                    IndexCase{"JapaneseBesideLatin", "<P>ABC日本</P>", "abc", "ABC"},
                    IndexCase{"ArabicIndicDigitsAreANumber", "<P>عام ١٢٣٤</P>", "١٢٣٤", nullptr}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(IndexWordKey, FoldsBySimpleCaseFolding) {
    EXPECT_EQ(IndexWordKey("ΣΟΦΊΑΣ"), IndexWordKey("σοφίας")); // final sigma too
    EXPECT_EQ(IndexWordKey("STRA\u1E9EE"), "straße");          // ß stays one character
    EXPECT_NE(IndexWordKey("STRASSE"), IndexWordKey("straße"));
    EXPECT_EQ(IndexWordKey("\u00B5m"), "\u03BCm");       // the micro sign is mu
    EXPECT_EQ(FoldCase("A\u212A\u00C9"), "ak\u00E9");    // a character that folds shorter
    EXPECT_EQ(FoldCase("\u00C9a\xFF"), "\u00E9a\uFFFD"); // a stray byte is U+FFFD, never kept
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

TEST(ContextAround, CountsCharactersAndCutsNoneWithoutBlanks) {
    // Chinese has no blanks to cut at: 30 characters on each side.
    const std::string text = Repeated("中", 40) + "读书" + Repeated("文", 40);
    const std::size_t at = text.find("读书");
    const std::string context = ContextAround(text, at, std::string("读书").size());
    EXPECT_EQ(context, "..." + Repeated("中", 30) + "读书" + Repeated("文", 30) + "...");
}

TEST(ContextAround, NeverPartsALetterFromItsMarks) {
    // Each "कि" is a letter and its vowel sign; 30 characters from the word
    // fall between the two on either side.
    const std::string text = Repeated("कि", 20) + "-X-" + Repeated("कि", 20);
    const std::size_t at = text.find('X');
    const std::string context = ContextAround(text, at, 1);
    EXPECT_EQ(context, "..." + Repeated("कि", 14) + "-X-" + Repeated("कि", 14) + "...");
}

// Find asks at every match; DictionaryWordBreaks answers for all places of
// a page at once, and must answer as the asks one by one do.
TEST(DictionaryWordBreaks, AreTheIsDictionaryWordBreakPlaces) {
    std::string longRun;
    for (int i = 0; i < 40; ++i)
        longRun += i % 3 ? "读书" : "\xCC\x81"; // marks inside a run of Han
    for (const std::string& text :
         {std::string("我喜欢读书。日本語の本を読む ภาษาไทยง่าย ABC日本 abcмир"),
          std::string("\xCC\x81日本語 ") + longRun + " é\xCC\x81本 _本_ 12本34",
          std::string("hello world"), std::string()}) {
        std::vector<std::size_t> expected;
        for (std::size_t at = 0; at < text.size(); ++at)
            if (!utf8::IsContinuation(static_cast<unsigned char>(text[at])) &&
                IsDictionaryWordBreak(text, at))
                expected.push_back(at);
        EXPECT_EQ(DictionaryWordBreaks(text), expected) << text;
    }
}

} // namespace
} // namespace ulklibrary
