// The contents and index replies at the limits of what the sheet takes in.

#include "sheet/ReplyLimits.h"

#include "sheet/ContentsCache.h"
#include "sheet/IndexReader.h"

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

struct PartCase {
    const char* name;
    std::string reply;
    std::size_t maxBytes;
    bool replyCut; // the request layer delivered only the reply's start
    std::string text;
    bool cut;
};

void PrintTo(const PartCase& row, std::ostream* out) {
    *out << row.name;
}

class ReplyParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(ReplyParts, EndAtTheFirstNulOrAfterTheLastLineEndWithinTheLimit) {
    const ReplyPart part =
        ReplyWithinBytes(GetParam().reply, GetParam().maxBytes, GetParam().replyCut);
    EXPECT_EQ(part.text, GetParam().text);
    EXPECT_EQ(part.cut, GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParts,
    ::testing::Values(
        PartCase{"Short", "a\nb", 10, false, "a\nb", false},
        PartCase{"ExactlyTheLimit", "a\nbc", 4, false, "a\nbc", false},
        PartCase{"CutAfterTheLastLineEndWithin", "ab\ncd\nef", 7, false, "ab\ncd\n", true},
        PartCase{"LineEndAtTheLimitsLastByte", "ab\ncd\nef", 6, false, "ab\ncd\n", true},
        PartCase{"NoLineEndWithin", "abcdef\n", 4, false, "", true},
        PartCase{"NulWithinEndsTheReply", std::string("ab\0cdefgh", 9), 4, false, "ab", false},
        PartCase{"NulJustPastTheLimit", std::string("ab\ncd\0ef", 8), 5, false, "ab\ncd", false},
        PartCase{"EmptyReply", "", 4, false, "", false},
        // Cut by the request layer at the limit: the last row may be part of
        // one, so only the rows before the last LF are whole.
        PartCase{"CutByTheLayerInsideARow", "ab\ncd\nef", 8, true, "ab\ncd\n", true},
        PartCase{"CutByTheLayerAfterALineEnd", "ab\ncd\n", 6, true, "ab\ncd\n", true},
        PartCase{"CutByTheLayerShortOfTheLimit", "ab\ncd", 8, true, "ab\n", true},
        PartCase{"CutByTheLayerWithoutALineEnd", "abcdef", 6, true, "", true},
        PartCase{"CutByTheLayerAfterItsNul", std::string("ab\ncd\0ef", 8), 8, true, "ab\ncd",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a reader took in of a reply: how many rows, and whether it was cut.
using Read = std::pair<std::size_t, bool>;

Read ReadContentsAsDelivered(const std::string& reply, bool replyCut) {
    ContentsCache cache;
    ReadContentsReply(reply, 5, cache, replyCut);
    EXPECT_EQ(cache.CachedBook(), 5);
    return {cache.Entries().size(), cache.WasCut()};
}

Read ReadContents(const std::string& reply) {
    return ReadContentsAsDelivered(reply, false);
}

Read ReadIndexAsDelivered(const std::string& reply, bool replyCut) {
    const IndexText text = ReadIndexText(reply, replyCut);
    // A row cut short by the limit would have a page read from part of its
    // number; every row here leads to page 123456.
    for (const IndexRow& row : text.rows) {
        EXPECT_EQ(row.page, 123456) << row.word;
    }
    return {text.rows.size(), text.cut};
}

Read ReadIndex(const std::string& reply) {
    return ReadIndexAsDelivered(reply, false);
}

std::string Repeat(const std::string& line, std::size_t times) {
    std::string text;
    text.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

const std::string kEntry = "7\t0\tA short title\t3\n";
const std::string kLongEntry = "7\t0\t" + std::string(3001, 'T') + "\t3\n";
const std::string kRow = "word\t123456\tchapter\tcontext\n";
const std::string kLongRow = "word\t123456\tchapter\t" + std::string(997, 'c') + "\n";

struct LimitCase {
    const char* name;
    std::function<Read(const std::string&)> read;
    const std::string* line; // the reply: this line again and again
    std::size_t times;
    Read expected;
};

void PrintTo(const LimitCase& row, std::ostream* out) {
    *out << row.name;
}

class ReplyLimitCases : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ReplyLimitCases, TakeInNoMoreThanTheLimitsAndSaySo) {
    EXPECT_EQ(GetParam().read(Repeat(*GetParam().line, GetParam().times)), GetParam().expected);
}

const std::size_t kEntries = kContentsReplyLimits.rows;
const std::size_t kRows = kIndexReplyLimits.rows;
// The most of a delivered (UTF-8) reply the readers read: the request layer
// cuts at the byte limit, counted on the bytes it received.
static_assert(kContentsReplyLimits.bytes == kIndexReplyLimits.bytes);
const std::size_t kDeliveredBytes = kContentsReplyLimits.bytes * kDeliveredBytesPerReceivedByte;

INSTANTIATE_TEST_SUITE_P(
    Readers, ReplyLimitCases,
    ::testing::Values(
        LimitCase{"ContentsAtTheRowLimit", ReadContents, &kEntry, kEntries, {kEntries, false}},
        LimitCase{"ContentsPastTheRowLimit", ReadContents, &kEntry, kEntries + 1, {kEntries, true}},
        LimitCase{"ContentsPastTheByteLimit",
                  ReadContents,
                  &kLongEntry,
                  2200,
                  {kDeliveredBytes / kLongEntry.size(), true}},
        LimitCase{"IndexAtTheRowLimit", ReadIndex, &kRow, kRows, {kRows, false}},
        LimitCase{"IndexPastTheRowLimit", ReadIndex, &kRow, kRows + 1, {kRows, true}},
        LimitCase{"IndexPastTheByteLimit",
                  ReadIndex,
                  &kLongRow,
                  9000,
                  {kDeliveredBytes / kLongRow.size(), true}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the request layer delivers of a longer reply cut at the limit: its
// first bytes, ending inside a row. The row cut short is left out, and the
// reply counts as cut.
struct LayerCutCase {
    const char* name;
    std::function<Read(const std::string&, bool)> read;
    const std::string* line;
    // The same text taken as whole: a contents entry needs its LF, while an
    // index row may end with the text.
    std::size_t rowsWhenWhole;
};

void PrintTo(const LayerCutCase& row, std::ostream* out) {
    *out << row.name;
}

class RepliesCutByTheLayer : public ::testing::TestWithParam<LayerCutCase> {};

TEST_P(RepliesCutByTheLayer, LeaveOutTheirLastRowAndSaySo) {
    const std::string& line = *GetParam().line;
    const std::string delivered = Repeat(line, 10) + line.substr(0, line.size() - 3);
    EXPECT_EQ(GetParam().read(delivered, true), Read(10, true));
    EXPECT_EQ(GetParam().read(Repeat(line, 10), true), Read(10, true)) << "cut after a row";
    EXPECT_EQ(GetParam().read(delivered, false), Read(GetParam().rowsWhenWhole, false));
}

INSTANTIATE_TEST_SUITE_P(Readers, RepliesCutByTheLayer,
                         ::testing::Values(LayerCutCase{"Contents", ReadContentsAsDelivered,
                                                        &kEntry, 10},
                                           LayerCutCase{"Index", ReadIndexAsDelivered, &kRow, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyLimits, ACutContentsIsForgottenWithItsEntries) {
    ContentsCache cache;
    ReadContentsReply(Repeat(kEntry, kEntries + 1), 5, cache);
    ASSERT_TRUE(cache.WasCut());
    ReadContentsReply(kEntry, 6, cache);
    EXPECT_FALSE(cache.WasCut()) << "another book";
    cache.MarkCut();
    cache.RemoveEntries();
    EXPECT_FALSE(cache.WasCut()) << "a new connection";
}

} // namespace
