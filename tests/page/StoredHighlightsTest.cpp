/*
 * Checks two text formats tied to a page: the highlight records exchanged with a server, and the
 * attribute text of an anchor that links to a page or picture. The highlight tests write records
 * to an upload body, read such text back and compare whole records, so writer and reader are held
 * to one format. The link tests run one parameterized body over a table of attribute strings.
 */
#include "page/StoredHighlights.h"

#include "page/PageLink.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<StoredHighlight> Read(std::string reply) {
    // The by-value copy gives a writable, zero-terminated buffer, so nothing done to it reaches
    // the caller's string.
    return ReadHighlightReply(reply.data());
}

TEST(StoredHighlights, AnUploadReadsBackAsTheSameRecords) {
    const std::vector<StoredHighlight> records = {{12, 40, ""}, {57, 60, "kept"}};
    const std::string body = FormatHighlightUpload(records);
    // An empty text keeps its comma, as in "12,40,@@", and the closing line break must not read
    // back as a third record.
    EXPECT_EQ(body, "12,40,@@57,60,kept@@\r\n");
    EXPECT_EQ(Read(body), records);
    EXPECT_EQ(FormatHighlightUpload({}), "\r\n");
}

// A text that would split the record, or not come back as it went, travels
// empty, so one odd record cannot make the whole upload unreadable.
TEST(StoredHighlights, TextsThatCannotTravelAreWrittenEmpty) {
    // "x@" before the separator would give "x@@@", whose first "@@" starts on the text's own "@";
    // the single "@" inside "ok@x" is harmless.
    EXPECT_EQ(FormatHighlightUpload({{1, 2, "a\rb"}, {3, 4, "x@"}, {5, 6, "p,q"}, {7, 8, "ok@x"}}),
              "1,2,@@3,4,@@5,6,@@7,8,ok@x@@\r\n");
}

TEST(StoredHighlights, AReplyGivesAtMostWhatAPageKeeps) {
    std::string reply;
    // The records are identical, so the count also shows that duplicates are not merged.
    for (std::size_t i = 0; i < kMaxStoredHighlights + 10; ++i)
        reply += "1,2,@@";
    EXPECT_EQ(Read(reply).size(), kMaxStoredHighlights);
}

struct LinkCase {
    const char* name;
    const char* text;
    // When false, the fields below are placeholders that are not compared.
    bool followed;
    PageLink::Kind kind;
    int number;
    // 0 when the link names no book.
    int book;
    std::string target = {};
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class PageLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(PageLinks, AreReadAsTheReaderFollowsThem) {
    const LinkCase& c = GetParam();
    const std::optional<PageLink> link = ParsePageLink(c.text);
    // Stops on a mismatch, so the link is not dereferenced when empty.
    ASSERT_EQ(link.has_value(), c.followed);
    if (!link)
        return;
    EXPECT_EQ(link->kind, c.kind);
    EXPECT_EQ(link->number, c.number);
    EXPECT_EQ(link->book, c.book);
    EXPECT_EQ(link->target, c.target);
}

// Names become test name suffixes, so they must be unique and without blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageLinks,
    testing::Values(
        LinkCase{"PageOfABook", " href=page12.book3", true, PageLink::Page, 12, 3},
        LinkCase{"PageInUpperCase", " href=PAGE7", true, PageLink::Page, 7, 0},
        LinkCase{"Picture", " href=picture2", true, PageLink::Picture, 2, 0},
        LinkCase{"BlanksAroundTheEqualsSign", "  HREF = Page4.Book1", true, PageLink::Page, 4, 1},
        LinkCase{"OtherAttributesMayFollow", " href=page3 target=x", true, PageLink::Page, 3, 0},
        LinkCase{"NoDigitsIsPageZero", " href=page", true, PageLink::Page, 0, 0},
        LinkCase{"DotWithoutBookKeepsTheBook", " href=page5.chapter", true, PageLink::Page, 5, 0},
        LinkCase{"AttributeBeforeHref", " name=x href=page7", false, PageLink::Page, 0, 0},
        LinkCase{"OtherValue", " href=chapter2", false, PageLink::Page, 0, 0},
        LinkCase{"QuotedValue", " href=\"page2\"", false, PageLink::Page, 0, 0},
        LinkCase{"NoEqualsSign", " href page2", false, PageLink::Page, 0, 0},
        LinkCase{"EmptyAnchor", "", false, PageLink::Page, 0, 0},
        LinkCase{"Target", " href=page3#note-1", true, PageLink::Page, 3, 0, "note-1"},
        LinkCase{"TargetOnABooksPage", " href=page3.book2#n.1 x=y", true, PageLink::Page, 3, 2,
                 "n.1"},
        LinkCase{"DotInTheTargetNamesNoBook", " href=page3#a.b", true, PageLink::Page, 3, 0, "a.b"},
        LinkCase{"BookInTheTargetIsNoBook", " href=page3#x.book2", true, PageLink::Page, 3, 0,
                 "x.book2"},
        LinkCase{"HashNotAfterTheNumber", " href=page3x#a", true, PageLink::Page, 3, 0, ""}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
