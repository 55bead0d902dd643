/*
 * Checks how the text reply listing a page's pictures is split into lines, how one line fills a
 * header, and how its type and number fields are read. The splitting leaves a carriage return at
 * the end of a line, so the header parser has to cope with it. The lines are views into the reply,
 * which therefore has to outlive them.
 */
#include "pictures/PictureHeaderParser.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string_view>;

struct LinesCase {
    const char* name;
    std::string reply;
    Lines lines;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LinesCase.
void PrintTo(const LinesCase& row, std::ostream* out) {
    *out << row.name;
}

class HeaderLines : public testing::TestWithParam<LinesCase> {};

TEST_P(HeaderLines, EndWhereTheReplyFormatSays) {
    EXPECT_EQ(PictureHeaderLines(GetParam().reply), GetParam().lines);
}

// A line counts only with its line feed, and a line feed or carriage return directly after one
// ends the list. The first line is exempt: "\nabc" yields one empty line. A reply of two bytes
// yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, HeaderLines,
    testing::Values(LinesCase{"TwoLines", "a,DIB\nb,JPG\n", Lines{"a,DIB", "b,JPG"}},
                    LinesCase{"CarriageReturnsStayInTheLine", "a\r\nb\r\n", Lines{"a\r", "b\r"}},
                    LinesCase{"LastLineWithoutLineFeedIsNotRead", "a,DIB\nb,DIB", Lines{"a,DIB"}},
                    LinesCase{"EmptyLineEndsTheList", "a,DIB\n\nb,DIB\n", Lines{"a,DIB"}},
                    LinesCase{"CarriageReturnAfterLineFeedEndsIt", "a,DIB\n\rb,DIB\n",
                              Lines{"a,DIB"}},
                    LinesCase{"TwoBytesAreNotRead", "a\n", Lines{}},
                    LinesCase{"NoPictures", "\r\n", Lines{}},
                    LinesCase{"EmptyFirstLineIsRead", "\nabc", Lines{""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    std::string reply;
    std::size_t maxLines;
    Lines lines;
    // Counts the whole lines up to the end of the list, those past maxLines included, which tells
    // how many were left out.
    std::size_t listed;
    bool cut; // the reply ends inside a line
};
void PrintTo(const CutCase& row, std::ostream* out) {
    *out << row.name;
}

class CutHeaderList : public testing::TestWithParam<CutCase> {};

TEST_P(CutHeaderList, KeepsTheFirstLinesAndCountsTheWholeList) {
    const PictureHeaderList list = PictureHeaderLines(GetParam().reply, GetParam().maxLines);
    EXPECT_EQ(list.lines, GetParam().lines);
    EXPECT_EQ(list.listed, GetParam().listed);
    EXPECT_EQ(list.cut, GetParam().cut);
}

// A reply is cut only if it stops before its list has ended: "a\nb\nc" is cut and c is not
// counted, whereas "c,D" after an empty line is not looked at.
INSTANTIATE_TEST_SUITE_P(
    Replies, CutHeaderList,
    testing::Values(CutCase{"ShorterThanTheCap", "a\nb\n", 3, Lines{"a", "b"}, 2, false},
                    CutCase{"AsLongAsTheCap", "a\nb\nc\n", 3, Lines{"a", "b", "c"}, 3, false},
                    CutCase{"LongerThanTheCap", "a\nb\nc\nd\ne\n", 2, Lines{"a", "b"}, 5, false},
                    CutCase{"TheRestEndsAtAnEmptyLine", "a\nb\nc\n\nd\n", 1, Lines{"a"}, 3, false},
                    CutCase{"BytesAfterTheEndAreNoCut", "a\nb\n\nc,D", 1, Lines{"a"}, 2, false},
                    CutCase{"TheRestNeedsItsLineFeeds", "a\nb\nc", 1, Lines{"a"}, 2, true},
                    CutCase{"CutInsideTheLastLine", "a,DIB\r\nb,DIB\r\nc,DI", 5,
                            Lines{"a,DIB\r", "b,DIB\r"}, 2, true},
                    CutCase{"CutBetweenItsCarriageReturnAndLineFeed", "a,DIB\r\nb,DIB\r", 5,
                            Lines{"a,DIB\r"}, 1, true},
                    CutCase{"NoLines", "\r\n", 1, Lines{}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureHeader, NineFieldsFillTheHeader) {
    PictureHeader header;
    ASSERT_TRUE(ParsePictureHeader("Fig 1,DIB,n,0,0,100,50,400,200\r", header));
    EXPECT_EQ(header.caption, "Fig 1");
    EXPECT_EQ(header.pictureType, PictureDib);
    EXPECT_FALSE(header.hasNote);
    EXPECT_EQ(header.largeSize, 0);
    EXPECT_EQ(header.smallWidth, 100);
    EXPECT_EQ(header.smallHeight, 50);
    EXPECT_EQ(header.largeWidth, 400);
    EXPECT_EQ(header.largeHeight, 200); // the carriage return stops the number
}

// An empty field vanishes and those after it move up. Cap, JPG, Yes and 1 to 6 make the nine
// fields here; the tenth, extra, is ignored.
TEST(PictureHeader, RunsOfCommasAreOneSeparatorAndLeadingCommasAreSkipped) {
    PictureHeader header;
    ASSERT_TRUE(ParsePictureHeader(",,Cap,,JPG,Yes,1,2,3,4,5,6,extra", header));
    EXPECT_EQ(header.caption, "Cap");
    EXPECT_EQ(header.pictureType, PictureJpg);
    EXPECT_TRUE(header.hasNote);
    EXPECT_EQ(header.reserved, 1);
    EXPECT_EQ(header.largeHeight, 6);
}

// Eight fields are too few, and trailing commas do not make up the ninth, since a run of them is
// only a separator.
TEST(PictureHeader, AMissingFieldFailsTheLine) {
    PictureHeader header;
    EXPECT_FALSE(ParsePictureHeader("Cap,DIB,n,0,0,100,50,400", header));
    EXPECT_FALSE(ParsePictureHeader("Cap,DIB,n,0,0,100,50,400,,,", header));
    EXPECT_FALSE(ParsePictureHeader("", header));
}

struct TypeCase {
    const char* field;
    std::int32_t type;
};

// 0 is the answer for an unknown type; a blank after DIB is enough to get it.
TEST(PictureHeader, TypeCodesAreExactAndCaseSensitive) {
    for (const TypeCase row :
         {TypeCase{"DIB", 1}, TypeCase{"AVI", 2}, TypeCase{"WAV", 3}, TypeCase{"OLE", 4},
          TypeCase{"JPG", 5}, TypeCase{"dib", 0}, TypeCase{"DIB ", 0}, TypeCase{"PNG", 0}}) {
        EXPECT_EQ(PictureTypeOf(row.field), row.type) << row.field;
    }
}

struct NumberCase {
    const char* field;
    std::int32_t value;
};

// Leading blanks and a sign are accepted, reading stops at the first other character, and values
// out of range end at the int32 limits. The lowest is written as a subtraction because 2147483648
// does not fit an int.
TEST(PictureHeader, NumbersAreReadLeniently) {
    for (const NumberCase row :
         {NumberCase{"  42", 42}, NumberCase{"-7", -7}, NumberCase{"+8", 8},
          NumberCase{"12abc", 12}, NumberCase{"abc", 0}, NumberCase{"", 0},
          NumberCase{"99999999999999", 2147483647}, NumberCase{"-99999999999", -2147483647 - 1}}) {
        EXPECT_EQ(LenientInteger(row.field), row.value) << row.field;
    }
}

} // namespace
