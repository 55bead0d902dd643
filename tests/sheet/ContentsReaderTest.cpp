/*
 * Checks the way from a contents reply to a tree: ContentsReader splits the reply's text into
 * entries, and PlaceContentsEntries gives each entry its parent and image. The two halves are
 * tested apart, each with its own table, so the placement rows start from ready entries rather
 * than from text. A reply line holds id, parent id, title and page, with TABs between them and an
 * LF at the end.
 */
#include "sheet/ContentsReader.h"

#include "sheet/ContentsPlacement.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Readable failures: the entry's fields instead of its bytes.
void PrintTo(const ContentsEntry& entry, std::ostream* out) {
    *out << "{" << entry.id << ", " << entry.parentId << ", " << entry.page << ", \"" << entry.title
         << "\"}";
}

namespace {

std::vector<ContentsEntry> ReadAll(std::string_view reply) {
    ContentsReader reader(reply);
    std::vector<ContentsEntry> entries;
    // One entry object is filled again for each line, so a field the reader left unset would show
    // here as a value of the line before.
    ContentsEntry entry;
    while (reader.ReadContentsLine(entry)) {
        entries.push_back(entry);
    }
    return entries;
}

struct ContentsCase {
    const char* name;
    std::string reply;
    std::vector<ContentsEntry> entries;
};

void PrintTo(const ContentsCase& row, std::ostream* out) {
    *out << row.name;
}

class ContentsLines : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(ContentsLines, ReadAsTheReplyLaysThemOut) {
    EXPECT_EQ(ReadAll(GetParam().reply), GetParam().entries);
}

// The fields are id, parentId, page, title; in the replies below the title comes before the page.
const ContentsEntry kOne{1, 0, 3, "Chapter One"};
const ContentsEntry kTwo{2, 1, 4, "More of one"};

// The title runs to its TAB, so line breaks inside it are kept, and the page field runs to the LF.
// Numbers are read leniently up to the first character that does not fit: "3\r" gives 3, which is
// why CRLF ends need no case of their own, and " 42 pages" gives 42. An entry without its closing
// LF is dropped. In the NUL row the explicit length keeps the bytes after the NUL in the string;
// the reader stops there, so the second entry is incomplete and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Replies, ContentsLines,
    ::testing::Values(
        ContentsCase{"LfEnds", "1\t0\tChapter One\t3\n2\t1\tMore of one\t4\n", {kOne, kTwo}},
        ContentsCase{"CrLfEnds", "1\t0\tChapter One\t3\r\n2\t1\tMore of one\t4\r\n", {kOne, kTwo}},
        ContentsCase{
            "LastLineWithoutLfIsDropped", "1\t0\tChapter One\t3\n2\t1\tMore of one\t4", {kOne}},
        ContentsCase{"EmptyReply", "", {}},
        ContentsCase{"TitleWithLineBreaks",
                     "1\t0\tChapter\r\nOne\t3\n2\t1\tMore of one\t4\n",
                     {{1, 0, 3, "Chapter\r\nOne"}, kTwo}},
        ContentsCase{"EmptyTitle", "7\t0\t\t9\n", {{7, 0, 9, ""}}},
        ContentsCase{"LenientNumbers", " +12\t -3x\tT\t  42 pages\n", {{12, -3, 42, "T"}}},
        ContentsCase{"FieldsWithoutDigitsReadAsZero", "a\tb\tT\tc\n", {{0, 0, 0, "T"}}},
        // A line short of a TAB takes its missing fields from the next line:
        // "One\n2" becomes the title, the second line's parentId the page.
        ContentsCase{
            "LineShortOfATabJoinsTheNext", "1\t0\tOne\n2\t5\tTwo\t6\n", {{1, 0, 5, "One\n2"}}},
        ContentsCase{"EntryLackingATabEndsTheReading", "1\t0\tOne\t3\n2\t1\n", {{1, 0, 3, "One"}}},
        ContentsCase{"ReplyEndsAtANul",
                     std::string("1\t0\tOne\t3\n2\t1\tT\0wo\t4\n", 22),
                     {{1, 0, 3, "One"}}},
        ContentsCase{"HugeNumbersAreHeldInRange",
                     "99999999999999999999\t-99999999999\tT\t7\n",
                     {{2147483647, -2147483647 - 1, 7, "T"}}},
        ContentsCase{"EightBitTitleKeptByteForByte",
                     "1\t0\tA keeper\x92s day\t8\n",
                     {{1, 0, 8, "A keeper\x92s day"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
    const char* name;
    std::vector<ContentsEntry> entries;
    std::vector<int> parents; // -1: top level
};

void PrintTo(const PlacementCase& row, std::ostream* out) {
    *out << row.name;
}

class ContentsPlacements : public ::testing::TestWithParam<PlacementCase> {};

// A parent is an index into the entries, not an id. In RepeatedIdNamesTheNewerEntry the entries at
// 0 and 1 both have id 1, so the third entry, with parent id 1, goes under index 1. An entry is
// not yet a candidate for itself: in the row with its own id as parent, the second entry goes
// under index 0 and the third under index 1.
TEST_P(ContentsPlacements, GoUnderTheLatestEarlierEntryOfTheirParentId) {
    const auto placements = PlaceContentsEntries(GetParam().entries);
    ASSERT_EQ(placements.size(), GetParam().parents.size());
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const int parent = GetParam().parents[i];
        EXPECT_EQ(placements[i].parent, parent) << "entry " << i;
        // The image depends on the level alone: in FourLevels the entries b and c have children
        // and still get the yellow page.
        EXPECT_EQ(placements[i].image, parent < 0 ? ContentsImageBook : ContentsImageYellowPage)
            << "entry " << i;
    }
}

// Parent id 0 means the top level even where an entry with id 0 exists, as the last row shows. An
// id that appears only later, or nowhere, also gives -1.
INSTANTIATE_TEST_SUITE_P(
    Entries, ContentsPlacements,
    ::testing::Values(
        PlacementCase{
            "FourLevels",
            {{1, 0, 1, "a"}, {2, 1, 1, "b"}, {3, 2, 1, "c"}, {4, 3, 1, "d"}, {5, 0, 2, "e"}},
            {-1, 0, 1, 2, -1}},
        PlacementCase{"ParentNamedLaterGoesToTheTop", {{1, 2, 1, "a"}, {2, 0, 1, "b"}}, {-1, -1}},
        PlacementCase{"UnknownParentGoesToTheTop", {{1, 0, 1, "a"}, {2, 9, 1, "b"}}, {-1, -1}},
        PlacementCase{"RepeatedIdNamesTheNewerEntry",
                      {{1, 0, 1, "a"}, {1, 0, 2, "b"}, {3, 1, 3, "c"}},
                      {-1, -1, 1}},
        PlacementCase{"OwnIdAsParentGoesUnderTheEarlierEntry",
                      {{1, 0, 1, "a"}, {1, 1, 2, "b"}, {1, 1, 3, "c"}},
                      {-1, 0, 1}},
        PlacementCase{"ZeroIdIsNeverAParent", {{0, 0, 1, "a"}, {2, 0, 1, "b"}}, {-1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
