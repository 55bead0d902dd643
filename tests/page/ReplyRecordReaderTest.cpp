/*
 * Tests how ReplyRecordReader cuts a reply into records of typed fields. Each case sets up the
 * field kinds and separator, then calls ReadRecord on one writable copy of the reply until the
 * cursor becomes null, checking the result, the values and the cursor after each call. Values
 * turns a record into one string so that integers, strings and doubles can be compared alike. A
 * separate test looks at the bytes the reader leaves behind in the reply.
 */
#include "page/ReplyRecordReader.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kHighlight[] = {FieldInteger, FieldInteger, FieldString};
constexpr int kOneInteger[] = {FieldInteger};
constexpr int kTwoStrings[] = {FieldString, FieldString};
// The 7 is a kind without a value: its field takes up a place in the reply but delivers nothing,
// so the integer is value 1 although it is field 2.
constexpr int kDoubleSkippedInteger[] = {FieldDouble, 7, FieldInteger};

// What one ReadRecord call gives: its result, the delivered values joined
// by "|" (checked only after a true result), and whether cursor became null.
struct Read {
    bool ok;
    std::string values;
    bool cursorNull;
};

struct ReaderCase {
    const char* name;
    const int* kinds;
    int fieldCount;
    char separator;
    std::string reply;
    std::vector<Read> reads; // until cursor is null
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Values(const ReplyRecord& record, const int* kinds, int fieldCount) {
    std::string joined;
    int delivered = 0;
    // A flag is needed because joined can still be empty after a first value that is an empty
    // string.
    bool first = true;
    for (int field = 0; field < fieldCount; ++field) {
        std::string value;
        switch (kinds[field]) {
        case FieldInteger:
            value = std::to_string(record.Integer(delivered++));
            break;
        case FieldString:
            value = record.String(delivered++);
            break;
        case FieldDouble: {
            char text[32];
            std::snprintf(text, sizeof text, "%g", record.Double(delivered++));
            value = text;
            break;
        }
        default:
            // Continues the loop over the fields, so neither delivered nor the "|" moves on for a
            // field without a value.
            continue;
        }
        joined += (first ? "" : "|") + value;
        first = false;
    }
    // Catches a record that holds more or fewer values than its kinds call for.
    EXPECT_EQ(record.Size(), delivered);
    return joined;
}

class ReplyRecords : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReplyRecords, ReadOneByOneUntilTheEnd) {
    const ReaderCase& c = GetParam();
    // The reader writes into the reply, so it gets a copy of its own; the NUL added next marks
    // where the reply ends.
    std::vector<char> reply(c.reply.begin(), c.reply.end());
    reply.push_back('\0');
    ReplyRecordReader reader;
    reader.Reset();
    reader.Setup(c.kinds, c.fieldCount, c.separator);

    char* cursor = reply.data();
    ReplyRecord record;
    std::size_t call = 0;
    while (cursor != nullptr) {
        // Also bounds the loop: if the cursor never becomes null, the test stops after the
        // expected calls.
        ASSERT_LT(call, c.reads.size()) << "more records than expected";
        const Read& expected = c.reads[call];
        const bool ok = reader.ReadRecord(cursor, record);
        EXPECT_EQ(ok, expected.ok) << "call " << call;
        if (ok && expected.ok) {
            EXPECT_EQ(Values(record, c.kinds, c.fieldCount), expected.values) << "call " << call;
        }
        EXPECT_EQ(cursor == nullptr, expected.cursorNull) << "call " << call;
        ++call;
    }
    // Fails when the cursor became null before all expected reads were made.
    EXPECT_EQ(call, c.reads.size());
}

// A record ends at "\r\n", at "@@" or at the end of the reply, and only the last of these makes
// the cursor null. After "5,6,z@@" one more call therefore reads an empty rest. That rest counts
// as a single empty field: too few for kHighlight, hence false, but valid for kOneInteger, hence
// "0". A record with the wrong number of fields is refused and passed over, so the next one is
// still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyRecords,
    testing::Values(
        ReaderCase{"TwoRecordsThenTheEmptyRest",
                   kHighlight,
                   3,
                   ',',
                   "12,40,note\r\n57,60,@@",
                   {{true, "12|40|note", false}, {true, "57|60|", false}, {false, "", true}}},
        ReaderCase{"LastRecordWithoutTerminator",
                   kHighlight,
                   3,
                   ',',
                   "12,40,x",
                   {{true, "12|40|x", true}}},
        ReaderCase{"TooFewFieldsAreSkipped",
                   kHighlight,
                   3,
                   ',',
                   "12,40\r\n7,8,y",
                   {{false, "", false}, {true, "7|8|y", true}}},
        ReaderCase{"TooManyFieldsAreSkipped",
                   kHighlight,
                   3,
                   ',',
                   "1,2,3,4@@5,6,z@@",
                   {{false, "", false}, {true, "5|6|z", false}, {false, "", true}}},
        ReaderCase{"EmptyReply", kHighlight, 3, ',', "", {{false, "", true}}},
        ReaderCase{"TextThatIsNoNumberIsZero",
                   kHighlight,
                   3,
                   ',',
                   "a,b,c@@",
                   {{true, "0|0|c", false}, {false, "", true}}},
        ReaderCase{"OneIntegerFromAnEmptyReply", kOneInteger, 1, ',', "", {{true, "0", true}}},
        ReaderCase{"LoneLineBreaksAndSingleAtAreText",
                   kHighlight,
                   3,
                   ',',
                   "1,2,a\rb\nc@d\n",
                   {{true, "1|2|a\rb\nc@d\n", true}}},
        ReaderCase{"WhitespaceSignsAndTrailingText",
                   kHighlight,
                   3,
                   ',',
                   " +12,\t-40px,t",
                   {{true, "12|-40|t", true}}},
        ReaderCase{"IntegersBeyondRangeSaturate",
                   kHighlight,
                   3,
                   ',',
                   "99999999999,-99999999999,t",
                   {{true, "2147483647|-2147483648|t", true}}},
        ReaderCase{"EmptyFieldsAreFields",
                   kHighlight,
                   3,
                   ',',
                   ",,@@",
                   {{true, "0|0|", false}, {false, "", true}}},
        ReaderCase{"TerminatorsWinOverTheSeparator",
                   kTwoStrings,
                   2,
                   '@',
                   "a@b@@c@d",
                   {{true, "a|b", false}, {true, "c|d", true}}},
        ReaderCase{"DoublesAndIgnoredKinds",
                   kDoubleSkippedInteger,
                   3,
                   ';',
                   " 2.5e1; anything ;-3x\r\n",
                   {{true, "25|-3", false}, {false, "", true}}},
        ReaderCase{"AfterResetNoRecordIsValid",
                   nullptr,
                   0,
                   ',',
                   "1,2,3@@",
                   {{false, "", false}, {false, "", true}}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// String fields point into the reply, which gets a NUL over every separator
// and over the first terminator character of a valid record only.
TEST(ReplyRecordReaderInPlace, SplitsTheReplyWhereItLies) {
    char reply[] = "12,40,note\r\n1,2\r\n";
    ReplyRecordReader reader;
    reader.Setup(kHighlight, 3, ',');
    ReplyRecord record;
    char* cursor = reply;
    ASSERT_TRUE(reader.ReadRecord(cursor, record));
    // Offset 6 is where "note" begins, after "12,40,"; offset 12 below is just past both
    // characters of the "\r\n".
    EXPECT_EQ(record.String(2), reply + 6);
    EXPECT_EQ(cursor, reply + 12);
    EXPECT_FALSE(reader.ReadRecord(cursor, record));
    // The literal is split after each NUL because a digit right behind \0 would join the escape:
    // "\040" is one octal character, not a NUL and "40".
    const char expected[] = "12\0"
                            "40\0"
                            "note\0\n"
                            "1\0"
                            "2\r\n";
    // Compares all 18 bytes, the closing NUL included, where a string comparison would stop at the
    // first NUL.
    EXPECT_EQ(std::memcmp(reply, expected, sizeof expected), 0);
}

} // namespace
