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
    std::string text;
    bool cut;
};

void PrintTo(const PartCase& row, std::ostream* out) {
    *out << row.name;
}

class ReplyParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(ReplyParts, EndAtTheFirstNulOrAfterTheLastLineEndWithinTheLimit) {
    const ReplyPart part = ReplyWithinBytes(GetParam().reply, GetParam().maxBytes);
    EXPECT_EQ(part.text, GetParam().text);
    EXPECT_EQ(part.cut, GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParts,
    ::testing::Values(
        PartCase{"Short", "a\nb", 10, "a\nb", false},
        PartCase{"ExactlyTheLimit", "a\nbc", 4, "a\nbc", false},
        PartCase{"CutAfterTheLastLineEndWithin", "ab\ncd\nef", 7, "ab\ncd\n", true},
        PartCase{"LineEndAtTheLimitsLastByte", "ab\ncd\nef", 6, "ab\ncd\n", true},
        PartCase{"NoLineEndWithin", "abcdef\n", 4, "", true},
        PartCase{"NulWithinEndsTheReply", std::string("ab\0cdefgh", 9), 4, "ab", false},
        PartCase{"NulJustPastTheLimit", std::string("ab\ncd\0ef", 8), 5, "ab\ncd", false},
        PartCase{"EmptyReply", "", 4, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a reader took in of a reply: how many rows, and whether it was cut.
using Read = std::pair<std::size_t, bool>;

Read ReadContents(const std::string& reply) {
    ContentsCache cache;
    ReadContentsReply(reply, 5, cache);
    EXPECT_EQ(cache.CachedBook(), 5);
    return {cache.Entries().size(), cache.WasCut()};
}

Read ReadIndex(const std::string& reply) {
    const IndexText text = ReadIndexText(reply);
    // A row cut short by the limit would have a page read from part of its
    // number; every row here leads to page 123456.
    for (const IndexRow& row : text.rows) {
        EXPECT_EQ(row.page, 123456) << row.word;
    }
    return {text.rows.size(), text.cut};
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

INSTANTIATE_TEST_SUITE_P(
    Readers, ReplyLimitCases,
    ::testing::Values(
        LimitCase{"ContentsAtTheRowLimit", ReadContents, &kEntry, kEntries, {kEntries, false}},
        LimitCase{"ContentsPastTheRowLimit", ReadContents, &kEntry, kEntries + 1, {kEntries, true}},
        LimitCase{"ContentsPastTheByteLimit",
                  ReadContents,
                  &kLongEntry,
                  2000,
                  {kContentsReplyLimits.bytes / kLongEntry.size(), true}},
        LimitCase{"IndexAtTheRowLimit", ReadIndex, &kRow, kRows, {kRows, false}},
        LimitCase{"IndexPastTheRowLimit", ReadIndex, &kRow, kRows + 1, {kRows, true}},
        LimitCase{"IndexPastTheByteLimit",
                  ReadIndex,
                  &kLongRow,
                  9000,
                  {kIndexReplyLimits.bytes / kLongRow.size(), true}}),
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
