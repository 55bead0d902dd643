// The layout elements change how runs look, never what they count: a page
// must give the runs it gave before the elements were known, when each was
// read as an unknown tag.
#include "page/RunBuilder.h"

#include "GeneratedMarkup.h"
#include "LayoutTagRenaming.h"
#include "page/TextRun.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A page to be read twice, once as it stands and once with its layout tags renamed to unknown
// ones. The markup is a std::string because one case holds a NUL.
struct CountingCase {
    const char* name;
    std::string markup;
};

// GoogleTest calls this to show the parameter in its messages, so a case appears by name and not
// as raw bytes.
void PrintTo(const CountingCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutElementsCount : public testing::TestWithParam<CountingCase> {};

TEST_P(LayoutElementsCount, AsUnknownTagsDo) {
    // An empty string means that both readings gave the same runs; otherwise the returned text
    // shows up in the failure message.
    EXPECT_EQ(CompareRunsWithRenamed(GetParam().markup), "");
}

// KeptAsText holds "<" signs that start no tag, since a second "<" or a blank follows them, and
// CutOff a tag that the input ends before its ">". BetweenLongPieces puts a break between two
// texts longer than one token keeps. In StandIns the literal is split before "b", which would
// otherwise be read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Pages, LayoutElementsCount,
    testing::Values(
        CountingCase{"BreakCarriesTheBlank", "<P>one<BR>two<BR> three"},
        CountingCase{"BreakFirstInParagraph", "<P><BR>a<P>b<BR><BR>c"},
        CountingCase{"CodeBlock", "<P><PRE>int main()<BR>\xC2\xA0\xC2\xA0return 0;</PRE>after"},
        CountingCase{"StandIns", "<P><CODE lt>a \xE2\x80\xB9"
                                 "b</CODE>c<PRE LT>\xE2\x80\xB9</PRE>"},
        CountingCase{"Raised", "founded in 1642.<SUP><A href=page3#n1>1</A></SUP> The guide"},
        CountingCase{"NestedLists",
                     "<UL><P><LI>\xE2\x80\xA2 a<UL><P><LI>\xE2\x80\xA2 b</UL></UL><P>after"},
        CountingCase{"ItemWithParagraphs", "<OL><P><LI>1. first<P>more of it<P><LI>2. x</OL>"},
        CountingCase{"Table", "<TABLE><P><TR><TH><B>Day </B></TH><TD>High </TD>"
                              "<P><TR><TD>Monday </TD><TD>06:12 </TD></TABLE>next"},
        CountingCase{"CellBreaks", "<TABLE><P><TR><TD>a<P>b<BR>c</TD></TABLE>"},
        CountingCase{"Targets", "<TARGET ref-1>word<TARGET n.1><A href=page2#ref-1>1</A>"},
        CountingCase{"ClosersWithoutOpeners", "</PRE></CODE></SUP></UL></TABLE></TD>a</BR>b"},
        CountingCase{"KeptAsText", "x <<br> y < br> <<BR z"}, CountingCase{"CutOff", "text<BR"},
        CountingCase{"AttributesOnClosers", "a</BR x>b</PRE lt>c"},
        CountingCase{"NulInName", "a<B\0R>b<BR\0>c"s},
        CountingCase{"BetweenLongPieces", std::string(600, 'a') + "<BR>" + std::string(600, 'b')},
        CountingCase{"OnlyTags", "<BR><PRE><SUP><TARGET x><UL><LI><TABLE><TR><TD>"}));

// The parameterized suite above is registered with the prefix "Pages/", so this plain test can
// share its name.
TEST(LayoutElementsCount, OnGeneratedPages) {
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
        const std::string markup = GeneratedLayoutMarkup(seed);
        ASSERT_EQ(CompareRunsWithRenamed(markup), "") << "seed " << seed;
    }
}

// The renaming must hit exactly the tags the tokenizer reads as layout
// elements, or the property above compares the wrong pages.
TEST(LayoutTagRenaming, RenamesWhatTheTokenizerReadsAsLayoutTags) {
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
        const std::string markup = GeneratedLayoutMarkup(seed);
        const std::string renamed = RenameLayoutTags(markup);
        CHTMLTokenizer original;
        CHTMLTokenizer other;
        original.SetInput(markup.data(), static_cast<unsigned>(markup.size()));
        other.SetInput(renamed.data(), static_cast<unsigned>(renamed.size()));
        HTMLToken a;
        HTMLToken b;
        for (int index = 0;; ++index) {
            // Both tokenizers advance in step, so tokens are compared by index. A renaming that
            // split or joined tokens would put the two out of step and show up as a difference in
            // kind.
            const int kind = original.NextToken(a);
            const int otherKind = other.NextToken(b);
            int expected = kind;
            // A renamed tag must turn unknown but stay an opening or an end tag: "<BR>" becomes
            // "<XBR>", "</td>" becomes "</Xtd>". The comparison relies on the end kinds of layout
            // tags lying above the opening ones.
            if (IsLayoutTagKind(kind))
                expected = kind >= TokenEndLineBreak ? TokenUnknownEndTag : TokenUnknownTag;
            ASSERT_EQ(otherKind, expected) << "seed " << seed << ", token " << index;
            // Leaving only after the assertion means that both inputs must end at the same token.
            if (kind == TokenEnd)
                break;
            // Tag texts differ by the added X, so only text tokens are compared, by length, so
            // that a NUL does not cut the comparison short.
            if (kind == TokenText) {
                ASSERT_EQ(std::string(a.text, static_cast<std::size_t>(a.length)),
                          std::string(b.text, static_cast<std::size_t>(b.length)))
                    << "seed " << seed << ", token " << index;
            }
        }
    }
}

// The X goes in after "<" or "</" and the name keeps its case. Left as they are: "<<br>" and "<
// br>", which are text, the anchor, which is no layout element, and the final "<br", which is
// never closed.
TEST(LayoutTagRenaming, LeavesTextAlone) {
    EXPECT_EQ(RenameLayoutTags("a<BR>b</td> <<br> < br> <A href=x><br"),
              "a<XBR>b</Xtd> <<br> < br> <A href=x><br");
}

// What the elements say of the runs that follow them.
struct AttributeCase {
    const char* name;
    std::string markup;
    // Counted from 0; the runs before it are read and dropped.
    int run;            // the run looked at
    std::string text;   // its text, carried blank included
    unsigned int flags; // its flags
    int listLevel;      // its list level
    // Names from the TARGET tags that precede the run, in page order.
    std::vector<std::string> targets;
};

void PrintTo(const AttributeCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutElementAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(LayoutElementAttributes, OnTheRun) {
    const AttributeCase& c = GetParam();
    RunBuilder builder(c.markup.data(), static_cast<unsigned>(c.markup.size()));
    MarkupRun run;
    // One MarkupRun is used for every call, so flags or targets left over from an earlier run
    // would fail the checks below. Run 1 takes two calls.
    for (int i = 0; i <= c.run; ++i)
        ASSERT_TRUE(builder.NextRun(run)) << "run " << i;
    // The carried blank is a flag of its own and not part of tokenText: for "one<BR>two" run 1 has
    // the flag and "two", which give " two".
    std::string text(run.leadingBlank ? 1 : 0, ' ');
    text.append(run.tokenText);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(run.flags, c.flags);
    EXPECT_EQ(run.listLevel, c.listLevel);
    EXPECT_EQ(std::vector<std::string>(run.targets.begin(), run.targets.end()), c.targets);
}

// Several cases show how state ends or returns. In BreakOnceOnly the break marks "two" and is gone
// by "three". In InnerCodeDecides closing the inner CODE brings back the outer PRE with its lt. In
// TooManyClosers the list level stops at 0, so the next UL gives 1, not 0. In SecondCell "b"
// carries no blank because "a " already ends in one, and only the row's first cell has the row
// flag. In TargetBeforeSkippedText the lone byte makes no run, so the target waits for "a".
INSTANTIATE_TEST_SUITE_P(
    Runs, LayoutElementAttributes,
    testing::Values(
        AttributeCase{"LineBreak", "one<BR>two", 1, " two", RUN_LINE_BREAK, 0, {}},
        AttributeCase{"BreakOnceOnly", "<P>one<BR>two<B>three", 2, " three", RUN_BOLD, 0, {}},
        AttributeCase{"PreIsCode", "<P><PRE>a</PRE>", 0, "a", RUN_PARAGRAPH | RUN_CODE, 0, {}},
        AttributeCase{"EndOfCode", "<CODE>a</CODE>b", 1, " b", 0, 0, {}},
        AttributeCase{"LessStandIn", "<CODE lt>a", 0, "a", RUN_CODE | RUN_LESS_STANDIN, 0, {}},
        AttributeCase{"LtAmongOthers", "<PRE x LT>a", 0, "a", RUN_CODE | RUN_LESS_STANDIN, 0, {}},
        AttributeCase{"NoLtInAWord", "<PRE alt>a", 0, "a", RUN_CODE, 0, {}},
        AttributeCase{"InnerCodeDecides",
                      "<PRE lt><CODE>a</CODE>b",
                      1,
                      " b",
                      RUN_CODE | RUN_LESS_STANDIN,
                      0,
                      {}},
        AttributeCase{"InnerCodeWithoutLt", "<PRE lt><CODE>a", 0, "a", RUN_CODE, 0, {}},
        AttributeCase{"Raised", "a<SUP>1</SUP>", 1, " 1", RUN_SUP, 0, {}},
        AttributeCase{
            "NestedList", "<UL><LI>a<OL><P><LI>b", 1, " b", RUN_PARAGRAPH | RUN_LIST_ITEM, 2, {}},
        AttributeCase{"ListClosed", "<UL><UL>a</UL>b", 1, " b", 0, 1, {}},
        AttributeCase{"TooManyClosers", "<UL></UL></UL><UL>a", 0, "a", 0, 1, {}},
        AttributeCase{"RowAndHeader",
                      "<TABLE><P><TR><TH>a",
                      0,
                      "a",
                      RUN_PARAGRAPH | RUN_IN_TABLE | RUN_TABLE_ROW | RUN_TABLE_CELL |
                          RUN_TABLE_HEADER,
                      0,
                      {}},
        AttributeCase{"SecondCell",
                      "<TABLE><TR><TH>a </TH><TD>b",
                      1,
                      "b",
                      RUN_IN_TABLE | RUN_TABLE_CELL,
                      0,
                      {}},
        AttributeCase{"AfterTable", "<TABLE><TR><TD>a </TABLE>b", 1, "b", 0, 0, {}},
        AttributeCase{"Targets", "a<TARGET x-1><TARGET y.2>b", 1, " b", 0, 0, {"x-1", "y.2"}},
        AttributeCase{"TargetsOnceOnly", "<TARGET x>a b", 0, "a b", 0, 0, {"x"}},
        AttributeCase{"BadTargetName", "<TARGET a/b><TARGET><TARGET c>d", 0, "d", 0, 0, {"c"}},
        AttributeCase{
            "TargetBeforeSkippedText", "<TARGET x>\x80<B>a", 0, "a", RUN_BOLD, 0, {"x"}}));

// The target belongs to "a" alone. The second call fills the same MarkupRun, so it must also clear
// the targets that the first one left there.
TEST(LayoutElementAttributes, TargetsGoToTheirOwnRun) {
    const std::string markup = "<TARGET x>a<B>b";
    RunBuilder builder(markup.data(), static_cast<unsigned>(markup.size()));
    MarkupRun run;
    ASSERT_TRUE(builder.NextRun(run));
    ASSERT_TRUE(builder.NextRun(run));
    EXPECT_TRUE(run.targets.empty());
}

struct TargetNameCase {
    // The tag as the tokenizer delivers it, with its "<" but without the ">".
    const char* tag;
    // Empty when the tag gives no valid name.
    const char* name;
};

void PrintTo(const TargetNameCase& c, std::ostream* out) {
    *out << c.tag;
}

class TargetNames : public testing::TestWithParam<TargetNameCase> {};

TEST_P(TargetNames, AreReadFromTheTag) {
    // Called without a builder, so the result depends on the tag's text alone.
    EXPECT_EQ(RunBuilder::TargetName(GetParam().tag), GetParam().name);
}

// The element's name matches in either case, extra blanks before the target's name are skipped,
// and the name ends at the next blank. A character that is not allowed voids the whole name: "a#b"
// gives nothing, not "a". The last two cases differ by one letter and mark the length limit; a
// name beyond it is dropped, not shortened.
INSTANTIATE_TEST_SUITE_P(Tags, TargetNames,
                         testing::Values(TargetNameCase{"<TARGET note-1", "note-1"},
                                         TargetNameCase{"<target  a_b.c d", "a_b.c"},
                                         TargetNameCase{"<TARGET", ""},
                                         TargetNameCase{"<TARGET a#b", ""},
                                         TargetNameCase{"<TARGET caf\xC3\xA9", ""},
                                         TargetNameCase{"<TARGET aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                                         TargetNameCase{"<TARGET aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                                        ""}));

} // namespace
