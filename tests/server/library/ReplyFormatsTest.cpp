/*
 * Pins down, on plain strings, how uploaded highlights are normalized or refused and how contents,
 * index, picture and home page data become reply text. An accepted upload may be empty, so a
 * refusal is the absence of a result and not an empty string. No store or server takes part: each
 * test passes hand-written records and compares the exact separators and line ends.
 */
#include "server/library/ReplyFormats.h"

#include "server/common/Limits.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

// Every accepted record comes back ending in @@: a final line break is dropped, one between
// records becomes @@, and a missing last @@ is added. Start may equal end, as in 3,3.
TEST(HighlightUpload, KeepsWellFormedRecords) {
    EXPECT_EQ(NormalizeHighlightUpload("12,40,@@57,60,@@\r\n"), "12,40,@@57,60,@@");
    EXPECT_EQ(NormalizeHighlightUpload("\r\n"), "");
    EXPECT_EQ(NormalizeHighlightUpload(""), "");
    EXPECT_EQ(NormalizeHighlightUpload("1,2,note\r\n3,3,x"), "1,2,note@@3,3,x@@");
}

TEST(HighlightUpload, RefusesMalformedRecords) {
    // Each string breaks the format in its own way: a missing field, a comma in the text, letters
    // for numbers, a negative start, an end before its start (5,2), a lone @, a bare line feed or
    // carriage return, and a number beyond 32 bits.
    for (const char* bad : {"12,40\r\n", "1,2,3,4@@", "a,b,c@@", "-1,2,@@", "5,2,@@", "1,2,x@",
                            "1,2,a\nb@@", "1,2,a\rb@@", "99999999999,1,@@"})
        EXPECT_FALSE(NormalizeHighlightUpload(bad)) << bad;
    // The explicit length of 9 keeps the NUL inside the string; built from the bare literal, it
    // would stop after "1,2,a".
    EXPECT_FALSE(NormalizeHighlightUpload(std::string("1,2,a\0b@@", 9)));
}

TEST(HighlightUpload, CapsTheNumberOfRecords) {
    std::string upload;
    // The <= adds one record more than the limit, the smallest count that must be refused.
    for (std::size_t i = 0; i <= limits::kMaxHighlightRecords; ++i)
        upload += "1,2,@@";
    EXPECT_FALSE(NormalizeHighlightUpload(upload));
}

TEST(Replies, HighlightsEndWithOneLineBreak) {
    EXPECT_EQ(HighlightReply(""), "\r\n");
    EXPECT_EQ(HighlightReply("12,40,@@"), "12,40,@@\r\n");
}

TEST(Replies, ContentsLinesPutTheTitleBeforeThePage) {
    // Tabs separate the fields, so the tab inside the second title must turn into a blank or the
    // line would gain a field.
    EXPECT_EQ(ContentsReply({{1, 0, 3, "One"}, {2, 1, 4, "Tab\there"}}),
              "1\t0\tOne\t3\n2\t1\tTab here\t4\n");
}

TEST(Replies, IndexRowsHaveFourFields) {
    // Empty fields keep their tabs, so a row without title and context still splits into four.
    EXPECT_EQ(IndexReply({{"fox", 2, "One", "the fox"}, {"fox", 4, "", ""}}),
              "fox\t2\tOne\tthe fox\nfox\t4\t\t\n");
}

TEST(Replies, PictureHeaderLineHasNineFields) {
    PictureRecord picture;
    picture.caption = "Fig 1";
    picture.smallWidth = 100;
    picture.smallHeight = 50;
    picture.largeWidth = 400;
    picture.largeHeight = 200;
    // The size goes into the fifth field and the flag into the third, as y or n. The type was not
    // set here, so DIB is the record's default.
    EXPECT_EQ(PictureHeaderLine(picture, 240054, true), "Fig 1,DIB,y,0,240054,100,50,400,200\r\n");
    picture.type = "JPG";
    EXPECT_EQ(PictureHeaderLine(picture, 7, false), "Fig 1,JPG,n,0,7,100,50,400,200\r\n");
}

TEST(Replies, HomePageLinksEveryBook) {
    const std::string markup =
        HomePageMarkup({{3, "A <B> title", "", 2, 0}, {5, "Two", "Me", 1, 0}});
    // Each angle bracket of the title becomes a blank, hence the double blanks around B; otherwise
    // the title could open a tag in the page.
    EXPECT_NE(markup.find("<A href=page0.book3>A  B  title</A>"), std::string::npos);
    EXPECT_NE(markup.find("<A href=page0.book5>Two</A>, <I>Me</I>"), std::string::npos);
    EXPECT_NE(HomePageMarkup({}).find("no books"), std::string::npos);
}

} // namespace
} // namespace ulklibrary
