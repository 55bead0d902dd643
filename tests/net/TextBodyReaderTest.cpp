/*
 * Drives TextBodyReader through whole transfers without a network: a test makes a ServerRequest
 * with bodyKind set to BodyText, hands it to a reader, calls Start, feeds bytes through Consume
 * and ends with Finish. Consume returns false to stop the transfer, and the argument to Finish
 * says whether the transfer ran to its end. Results are then read from the request: body,
 * bodyLength, textCut and failure. The table-driven suites vary sizes, limits and charsets, while
 * the single tests cover stale requests, failed transfers and bodies that leave nothing to
 * deliver.
 */
#include "net/TextBodyReader.h"

#include "net/ServerRequest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// The span owns nothing, so the text must outlive its use. A temporary such as Bytes(Body(200))
// lasts until the full Consume call ends. A literal passes through string_view, which leaves out
// its terminator.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The alphabet does not line up with the chunks: 1024 is 39 * 26 + 10, so offset 1024 holds 'k'
// where offset 0 holds 'a'. A chunk lost, repeated or written at the wrong offset therefore shows
// up in the comparison.
std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    return body;
}

struct TextCase {
    const char* name;
    std::size_t bodySize;
    std::size_t pieceSize; // how the transfer happens to deliver the bytes
    std::size_t expectedCapacity;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

class TextBodyReading : public testing::TestWithParam<TextCase> {};

TEST_P(TextBodyReading, ReadsInChunksOf1024AndGrowsBy1024) {
    const TextCase& row = GetParam();
    ServerRequest request;
    request.bodyKind = BodyText;
    // Counted through a reference capture, so the total covers the checks made in Consume as well
    // as the one in Finish.
    int staleChecks = 0;
    TextBodyReader reader(request, [&] {
        ++staleChecks;
        return false;
    });
    ASSERT_TRUE(reader.Start());
    // Room for one 1024-byte chunk plus the terminator, before any byte has arrived.
    EXPECT_EQ(reader.Capacity(), 1025u);

    const std::string body = Body(row.bodySize);
    // substr shortens the last piece: 1023 bytes in pieces of 100 make ten full pieces and one of
    // 23.
    for (std::size_t at = 0; at < body.size(); at += row.pieceSize) {
        ASSERT_TRUE(reader.Consume(Bytes(std::string_view(body).substr(at, row.pieceSize))));
    }
    ASSERT_TRUE(reader.Finish(true));

    EXPECT_EQ(reader.Capacity(), row.expectedCapacity);
    // ASSERT rather than EXPECT, since the reads below would run past the text if the length were
    // wrong.
    ASSERT_EQ(request.bodyLength, static_cast<std::int32_t>(row.bodySize));
    const char* text = static_cast<const char*>(request.body);
    EXPECT_EQ(std::string(text, row.bodySize), body);
    // The terminator lies just past bodyLength and is not counted in it.
    EXPECT_EQ(text[row.bodySize], '\0');
    // One check after every read: each full chunk, then the short last read.
    EXPECT_EQ(staleChecks, static_cast<int>(row.bodySize / 1024 + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TextBodyReading,
    testing::Values(TextCase{"OneByte", 1, 1, 1025}, TextCase{"JustUnderAChunk", 1023, 100, 1025},
                    // A full chunk grows to 2049, then an empty read ends the body.
                    TextCase{"ExactlyOneChunk", 1024, 1024, 2049},
                    TextCase{"ExactlyOneChunkByteByByte", 1024, 1, 2049},
                    TextCase{"OneChunkAndOneByte", 1025, 16384, 2049},
                    TextCase{"TwoChunks", 2048, 700, 3073},
                    TextCase{"ManyChunksInLargePieces", 10000, 16384, 1025 + 9 * 1024}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

struct LimitCase {
    const char* name;
    std::size_t bodySize;
    std::size_t pieceSize;
    std::size_t maxBytes;
    TextOverflow overflow;
    bool delivered;
    // Stays 0 in the row that fails, where the test returns before using it.
    std::size_t expectedLength; // of the text delivered
    bool expectedCut;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const LimitCase& row, std::ostream* out) {
    *out << row.name;
}

class TextBodyLimits : public testing::TestWithParam<LimitCase> {};

// A body over the limit fails, or with TextOverflowCut is delivered cut at
// the limit: the reader stops the transfer there, and the transfer ends
// incomplete. The buffer still grows by 1024 a full read.
TEST_P(TextBodyLimits, FailOrCutAtTheLimit) {
    const LimitCase& row = GetParam();
    ServerRequest request;
    request.bodyKind = BodyText;
    TextBodyReader reader(
        request, [] { return false; }, row.maxBytes, row.overflow);
    ASSERT_TRUE(reader.Start());
    const std::string body = Body(row.bodySize);
    bool transferComplete = true;
    for (std::size_t at = 0; at < body.size(); at += row.pieceSize) {
        // A refusal ends the loop at once, as a real transfer would end, and leaves the rest of
        // the body unsent.
        if (!reader.Consume(Bytes(std::string_view(body).substr(at, row.pieceSize)))) {
            transferComplete = false;
            break;
        }
    }
    // A body of exactly maxBytes is still complete; the first byte beyond it is what makes Consume
    // refuse.
    EXPECT_EQ(transferComplete, row.bodySize <= row.maxBytes);
    ASSERT_EQ(reader.Finish(transferComplete), row.delivered);
    EXPECT_EQ(request.textCut, row.expectedCut);
    if (!row.delivered) {
        EXPECT_EQ(request.body, nullptr);
        EXPECT_EQ(request.failure, FailureTooLarge);
        return;
    }
    // The division drops the remainder on purpose: a delivered length of 3000 gives 2 * 1024 +
    // 1025 = 3073, and 1500 gives 2049. Capacity follows the text kept, not the size of the full
    // body.
    EXPECT_EQ(reader.Capacity(), 1025 + row.expectedLength / 1024 * 1024);
    ASSERT_EQ(request.bodyLength, static_cast<std::int32_t>(row.expectedLength));
    const char* text = static_cast<const char*>(request.body);
    EXPECT_EQ(std::string(text, row.expectedLength), body.substr(0, row.expectedLength));
    EXPECT_EQ(text[row.expectedLength], '\0');
}

// The second and third rows differ only in the overflow mode, so they show it alone deciding
// between failure and a cut. Both send 2800 bytes in four pieces before the fifth, of 201, crosses
// 3000.
INSTANTIATE_TEST_SUITE_P(
    Limits, TextBodyLimits,
    testing::Values(
        LimitCase{"ExactlyTheLimit", 3000, 700, 3000, TextOverflowCut, true, 3000, false},
        LimitCase{"OverFails", 3001, 700, 3000, TextOverflowFails, false, 0, false},
        LimitCase{"OverByOneIsCut", 3001, 700, 3000, TextOverflowCut, true, 3000, true},
        LimitCase{"CutInsideALargePiece", 5000, 16384, 1500, TextOverflowCut, true, 1500, true},
        LimitCase{"CutAtAFullRead", 4096, 1, 3072, TextOverflowCut, true, 3072, true},
        LimitCase{"CutWithinTheFirstRead", 2000, 2000, 10, TextOverflowCut, true, 10, true}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(TextBodyReader, CutButStaleAtTheLastReadFails) {
    ServerRequest request;
    request.bodyKind = BodyText;
    bool stale = false;
    TextBodyReader reader(
        request, [&] { return stale; }, 100, TextOverflowCut);
    ASSERT_TRUE(reader.Start());
    // Refused because of the limit, since the request is not stale yet. Without the change below,
    // Finish(false) would deliver the first 100 bytes as a cut text.
    EXPECT_FALSE(reader.Consume(Bytes(Body(200))));
    stale = true;
    EXPECT_FALSE(reader.Finish(false));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_FALSE(request.textCut);
}

TEST(TextBodyReader, EmptyBodyFailsAndKeepsNothing) {
    ServerRequest request;
    request.bodyKind = BodyText;
    TextBodyReader reader(request, [] { return false; });
    ASSERT_TRUE(reader.Start());
    // A completed transfer is not enough when no byte came. An empty last read is fine only after
    // earlier data, as in the ExactlyOneChunk row.
    EXPECT_FALSE(reader.Finish(true));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.bodyLength, 0);
}

TEST(TextBodyReader, StaleAfterAFullChunkStopsTheTransferAndReleases) {
    ServerRequest request;
    request.bodyKind = BodyText;
    bool stale = false;
    TextBodyReader reader(request, [&] { return stale; });
    ASSERT_TRUE(reader.Start());
    const std::string body = Body(3000);
    // These 1000 bytes do not fill the first chunk, so the staleness check is still to come.
    ASSERT_TRUE(reader.Consume(Bytes(std::string_view(body).substr(0, 1000))));
    stale = true; // the user moved on while the first chunk was arriving
    // The first 24 bytes here complete the chunk, and the check that follows refuses the rest.
    EXPECT_FALSE(reader.Consume(Bytes(std::string_view(body).substr(1000))));
    EXPECT_FALSE(reader.Finish(false));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.bodyLength, 0);
}

TEST(TextBodyReader, StaleAtTheLastReadFails) {
    ServerRequest request;
    request.bodyKind = BodyText;
    bool stale = false;
    TextBodyReader reader(request, [&] { return stale; });
    ASSERT_TRUE(reader.Start());
    // Five bytes never fill a chunk, which leaves the check in Finish as the only one that can
    // notice the change.
    ASSERT_TRUE(reader.Consume(Bytes("short")));
    stale = true;
    EXPECT_FALSE(reader.Finish(true));
    EXPECT_EQ(request.body, nullptr);
}

TEST(TextBodyReader, FailedTransferFailsEvenWithBytesRead) {
    ServerRequest request;
    request.bodyKind = BodyText;
    TextBodyReader reader(request, [] { return false; });
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(reader.Consume(Bytes(Body(2000))));
    // An incomplete transfer is accepted only when the reader itself stopped it at the limit. Here
    // it broke off on its own, so the full chunk and the 976 bytes after it are dropped.
    EXPECT_FALSE(reader.Finish(false));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.bodyLength, 0);
}

} // namespace

namespace {

struct CharsetCase {
    const char* name;
    std::string body;
    std::size_t maxBytes;
    ServerCharset charset;
    std::string delivered;
    bool cut;
};

// GoogleTest finds this overload through the namespace of CharsetCase, so the two must stay in the
// same one.
void PrintTo(const CharsetCase& row, std::ostream* out) {
    *out << row.name;
}

class TextBodyCharsets : public testing::TestWithParam<CharsetCase> {};

// The limit counts the bytes received; what is delivered is UTF-8, however
// much longer, and a cut never leaves half a character at the end.
TEST_P(TextBodyCharsets, DeliverUtf8AndCountTheBytesReceived) {
    const CharsetCase& row = GetParam();
    ServerRequest request;
    request.bodyKind = BodyText;
    TextBodyReader reader(
        request, [] { return false; }, row.maxBytes, TextOverflowCut, row.charset);
    ASSERT_TRUE(reader.Start());
    // The whole body goes in as one piece; false means the limit was crossed, and is passed on to
    // Finish as an incomplete transfer.
    const bool more = reader.Consume(Bytes(row.body));
    ASSERT_TRUE(reader.Finish(more));
    ASSERT_EQ(request.bodyLength, static_cast<std::int32_t>(row.delivered.size()));
    const char* text = static_cast<const char*>(request.body);
    EXPECT_EQ(std::string(text, row.delivered.size()), row.delivered);
    EXPECT_EQ(text[row.delivered.size()], '\0');
    EXPECT_EQ(request.textCut, row.cut);
}

// 1500 euro signs: 1500 bytes of the code page, 4500 of UTF-8.
const std::string kEuros1252(1500, '\x80');
// Each sign takes three bytes of UTF-8, so Euros(333) is 999 bytes long.
std::string Euros(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\xe2\x82\xac";
    }
    return text;
}

// The limit of 1000 keeps 1000 code page bytes, which become 3000 bytes of UTF-8. The limit of
// 1001 keeps 333 whole signs and two bytes of the next, and those two are dropped. The byte 0xff
// cannot occur in UTF-8, so it becomes the three-byte replacement character without counting as a
// cut.
INSTANTIATE_TEST_SUITE_P(
    Replies, TextBodyCharsets,
    testing::Values(CharsetCase{"Windows1252GrowsPastItsBuffer", kEuros1252, 2000,
                                ServerCharset::Windows1252, Euros(1500), false},
                    CharsetCase{"Windows1252CutAtTheByteLimit", kEuros1252, 1000,
                                ServerCharset::Windows1252, Euros(1000), true},
                    CharsetCase{"Utf8CutInsideACharacter", Euros(1500), 1001, ServerCharset::Utf8,
                                Euros(333), true},
                    CharsetCase{"Utf8MalformedMadeReplacement", "ok\xff", 100, ServerCharset::Utf8,
                                "ok\xef\xbf\xbd", false}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

// The limit of 2 falls inside the only character, so trimming the broken end leaves no text. That
// counts as a failure for size, even though TextOverflowCut would normally deliver what fits.
TEST(TextBodyReader, CutReplyOfOneBrokenCharacterFails) {
    ServerRequest request;
    request.bodyKind = BodyText;
    TextBodyReader reader(
        request, [] { return false; }, 2, TextOverflowCut, ServerCharset::Utf8);
    ASSERT_TRUE(reader.Start());
    EXPECT_FALSE(reader.Consume(Bytes("\xe2\x82\xac")));
    EXPECT_FALSE(reader.Finish(false));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.failure, FailureTooLarge);
}

} // namespace
