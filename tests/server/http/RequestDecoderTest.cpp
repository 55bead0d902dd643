/*
 * Checks how an HTTP request is turned from raw bytes into a decoded command, one layer at a time.
 * ParseHttpRequest splits the bytes into method, target and X-Text and reports an outcome;
 * DecodeRequest takes such parts, with an optional charset, and gives a status and a request;
 * DecodeXText and ParseInteger are also tried directly. Three parameterized suites run tables
 * whose rows pair an input with the result it must give, and small builder functions assemble the
 * longer messages. Parser and decoder are called separately, so a target the decoder must refuse
 * has not been through the parser first.
 */
#include "server/http/RequestDecoder.h"

#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"
#include "server/http/HttpRequestParser.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

struct DecodeCase {
    const char* name;
    const char* method;
    // Owns its text because the TargetTooLong row joins a literal to kBig at run time.
    std::string target;
    // Nothing stands for a header that was not sent and reaches the decoder as a null pointer; an
    // empty string would be a header sent without a value.
    std::optional<std::string> xText;
    DecodeStatus expected;
};

// googletest finds this overload through the namespace of its argument, so it has to stay beside
// DecodeCase; without it a failing row is shown as a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class DecodeRequestTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRequestTest, GivesTheExpectedStatus) {
    const DecodeCase& c = GetParam();
    // DecodeRequest takes the header by address, so the view needs a name here. It points into the
    // row's own string, which outlives the call.
    const std::string_view xText = c.xText ? std::string_view(*c.xText) : "";
    const DecodeResult result = DecodeRequest(c.method, c.target, c.xText ? &xText : nullptr);
    // The error text is printed on a mismatch because many rows share BadRequest and the status
    // alone would not tell which check refused them.
    EXPECT_EQ(result.status, c.expected) << result.error;
}

// As long as the whole cap by itself, so the 26 bytes of path, command and "x=" put before it in
// TargetTooLong take the target 26 bytes over.
const std::string kBig(limits::kMaxTargetBytes, 'a');

// A target is the path, "?", the command, "?", then pairs joined by "&". Each refused row is meant
// to have one fault: GetCommandAsPost carries a valid X-Text of "0," so that the method alone is
// wrong, and TooManyArguments uses seventeen different names, a to q, so that it is not refused as
// a repetition. XTextLengthWrong announces 3 bytes where "hi" has 2. The lambda's names must be
// unique within the table and made of letters, digits or underscores, or googletest rejects them.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRequestTest,
    testing::Values(
        DecodeCase{
            "GetPage", "GET", "/ULKLibrary.dll?GetPage?Book=3&Page=12", {}, DecodeStatus::Ok},
        DecodeCase{"NoArguments", "GET", "/ULKLibrary.dll?Connect", {}, DecodeStatus::Ok},
        DecodeCase{"EmptyPairsSkipped",
                   "GET",
                   "/ULKLibrary.dll?GetPage?&Book=1&&Page=2&",
                   {},
                   DecodeStatus::Ok},
        DecodeCase{"Post", "POST", "/ULKLibrary.dll?AddNote?Book=1", std::string("2,hi"),
                   DecodeStatus::Ok},
        DecodeCase{
            "WrongPath", "GET", "/other.dll?GetPage?Book=1&Page=0", {}, DecodeStatus::NotFound},
        DecodeCase{"PathCaseMatters", "GET", "/ulklibrary.dll?GetPage", {}, DecodeStatus::NotFound},
        DecodeCase{"NoCommand", "GET", "/ULKLibrary.dll", {}, DecodeStatus::NotFound},
        DecodeCase{
            "UnknownCommand", "GET", "/ULKLibrary.dll?Format?Disk=C", {}, DecodeStatus::NotFound},
        DecodeCase{"PostCommandAsGet",
                   "GET",
                   "/ULKLibrary.dll?AddNote?Book=1",
                   {},
                   DecodeStatus::MethodNotAllowed},
        DecodeCase{"GetCommandAsPost", "POST", "/ULKLibrary.dll?GetPage?Book=1", std::string("0,"),
                   DecodeStatus::MethodNotAllowed},
        DecodeCase{"OtherMethod",
                   "DELETE",
                   "/ULKLibrary.dll?GetPage?Book=1",
                   {},
                   DecodeStatus::MethodNotAllowed},
        DecodeCase{"PostWithoutXText",
                   "POST",
                   "/ULKLibrary.dll?AddNote?Book=1",
                   {},
                   DecodeStatus::BadRequest},
        DecodeCase{"XTextLengthWrong", "POST", "/ULKLibrary.dll?AddNote?Book=1",
                   std::string("3,hi"), DecodeStatus::BadRequest},
        DecodeCase{
            "BrokenEscape", "GET", "/ULKLibrary.dll?Find?Text=%4", {}, DecodeStatus::BadRequest},
        DecodeCase{
            "BadHexEscape", "GET", "/ULKLibrary.dll?Find?Text=%G1", {}, DecodeStatus::BadRequest},
        DecodeCase{"RepeatedArgument",
                   "GET",
                   "/ULKLibrary.dll?GetPage?Book=1&Book=2",
                   {},
                   DecodeStatus::BadRequest},
        DecodeCase{"ArgumentWithoutName",
                   "GET",
                   "/ULKLibrary.dll?GetPage?=1",
                   {},
                   DecodeStatus::BadRequest},
        DecodeCase{"ArgumentWithoutValue",
                   "GET",
                   "/ULKLibrary.dll?GetPage?Book",
                   {},
                   DecodeStatus::BadRequest},
        DecodeCase{"TargetTooLong",
                   "GET",
                   "/ULKLibrary.dll?GetPage?x=" + kBig,
                   {},
                   DecodeStatus::BadRequest},
        DecodeCase{"TooManyArguments",
                   "GET",
                   "/ULKLibrary.dll?GetPage?a=1&b=1&c=1&d=1&e=1&f=1&g=1&h=1&i=1&j=1&k=1&l=1&m=1&"
                   "n=1&o=1&p=1&q=1",
                   {},
                   DecodeStatus::BadRequest}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Pairs have to be split at "&" before escapes are decoded: otherwise the %26 in Text would end
// the value after "two words". Likewise "+" becomes a blank but %2B stays a plus, so blanks cannot
// be substituted after the escapes are decoded.
TEST(DecodeRequest, FormDecodesValues) {
    const DecodeResult result = DecodeRequest(
        "GET", "/ULKLibrary.dll?Find?Text=two+words%26more%2B%25&UserName=a+b", nullptr);
    // Has to be an ASSERT: the lines below dereference what Argument returns, which is null for a
    // name the request does not hold.
    ASSERT_EQ(result.status, DecodeStatus::Ok);
    EXPECT_EQ(result.request.command, Command::Find);
    EXPECT_EQ(*result.request.Argument("Text"), "two words&more+%");
    EXPECT_EQ(*result.request.Argument("UserName"), "a b");
    EXPECT_EQ(result.request.Argument("Missing"), nullptr);
}

// Text arguments and X-Text as the server keeps them (UTF-8), from a client
// of the code page and from one that asked for UTF-8; numbers stay as sent.
struct CharsetCase {
    const char* name;
    ClientCharset charset;
    std::string target;
    // Also chooses the method: a row with X-Text is sent as a POST, one without as a GET.
    std::optional<std::string> xText;
    std::optional<std::string> text; // Text, or X-Text for a POST; nothing for a 400
};

void PrintTo(const CharsetCase& c, std::ostream* out) {
    *out << c.name;
}

class DecodeCharsetTest : public testing::TestWithParam<CharsetCase> {};

TEST_P(DecodeCharsetTest, GivesUtf8Text) {
    const CharsetCase& c = GetParam();
    const std::string_view xText = c.xText ? std::string_view(*c.xText) : "";
    const DecodeResult result =
        DecodeRequest(c.xText ? "POST" : "GET", c.target, c.xText ? &xText : nullptr, c.charset);
    // A row without expected text must be refused outright, not repaired with replacement
    // characters; there is then no decoded text to compare.
    if (!c.text) {
        EXPECT_EQ(result.status, DecodeStatus::BadRequest);
        return;
    }
    ASSERT_EQ(result.status, DecodeStatus::Ok) << result.error;
    EXPECT_EQ(result.request.charset, c.charset);
    // The kept text is in a different place for each method: request.text holds the decoded X-Text
    // of a POST, Argument the Text of a GET.
    EXPECT_EQ(c.xText ? *result.request.text : *result.request.Argument("Text"), *c.text);
}

constexpr auto kCodePage = ClientCharset::Windows1252;
constexpr auto kUtf8 = ClientCharset::Utf8;

// From the code page, %E9 becomes C3 A9 and %80, the euro sign, E2 82 AC; valid UTF-8 is kept
// unchanged. The malformed rows differ in kind: E9 and E2 82 lack continuation bytes, FF never
// occurs in UTF-8, and C0 AF is an overlong form of "/". UserName and Password are checked as well
// as Text, which is a valid "a" in those rows. For X-Text, "Caf%E9%0D%0A" is 6 bytes though 7 are
// kept, while "Caf%C3%A9%0D%0A" is 7, so announcing 6 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCharsetTest,
    testing::Values(
        CharsetCase{"CodePageLetters",
                    kCodePage,
                    "/ULKLibrary.dll?Find?Text=Caf%E9+%80",
                    {},
                    "Caf\xC3\xA9 \xE2\x82\xAC"},
        // The five bytes the code page leaves undefined stay as their C1 controls.
        CharsetCase{
            "CodePageUndefinedByte", kCodePage, "/ULKLibrary.dll?Find?Text=%81", {}, "\xC2\x81"},
        CharsetCase{"Utf8Letters",
                    kUtf8,
                    "/ULKLibrary.dll?Find?Text=Caf%C3%A9+%D0%96",
                    {},
                    "Caf\xC3\xA9 \xD0\x96"},
        CharsetCase{"Utf8Malformed", kUtf8, "/ULKLibrary.dll?Find?Text=Caf%E9", {}, {}},
        CharsetCase{"Utf8CutSequence", kUtf8, "/ULKLibrary.dll?Find?Text=%E2%82", {}, {}},
        CharsetCase{"Utf8MalformedName", kUtf8, "/ULKLibrary.dll?Find?Text=a&UserName=%FF", {}, {}},
        CharsetCase{
            "Utf8MalformedPassword", kUtf8, "/ULKLibrary.dll?Find?Text=a&Password=%C0%AF", {}, {}},
        // Only text arguments are read as text: an unknown one is ignored.
        CharsetCase{
            "Utf8OtherArgumentAsSent", kUtf8, "/ULKLibrary.dll?Find?Text=a&Other=%FF", {}, "a"},
        // N counts the bytes sent, not the characters kept.
        CharsetCase{"CodePageXText", kCodePage, "/ULKLibrary.dll?AddNote?Book=1",
                    std::string("6,Caf%E9%0D%0A"), "Caf\xC3\xA9\r\n"},
        CharsetCase{"Utf8XText", kUtf8, "/ULKLibrary.dll?AddNote?Book=1",
                    std::string("7,Caf%C3%A9%0D%0A"), "Caf\xC3\xA9\r\n"},
        CharsetCase{"Utf8XTextCountsBytes",
                    kUtf8,
                    "/ULKLibrary.dll?AddNote?Book=1",
                    std::string("6,Caf%C3%A9%0D%0A"),
                    {}},
        CharsetCase{"Utf8XTextMalformed",
                    kUtf8,
                    "/ULKLibrary.dll?AddNote?Book=1",
                    std::string("4,Caf%E9"),
                    {}}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

TEST(DecodeXText, DecodesEscapesAndChecksTheLength) {
    // An empty text is a success and differs from a refusal, which gives no value at all.
    EXPECT_EQ(DecodeXText("0,"), "");
    // The 9 counts decoded bytes: a, blank, b, CR, LF, %, + and two @. Unlike in a target's
    // arguments, "+" stays a plus here.
    EXPECT_EQ(DecodeXText("9,a%20b%0D%0A%25+@@"), std::string("a b\r\n%+@@"));
    // The size is passed explicitly because the text begins with a zero byte, where a string built
    // from the bare literal would end.
    EXPECT_EQ(DecodeXText("3,%00%FFx"), std::string("\0\xFFx", 3));
    EXPECT_FALSE(DecodeXText("2,a b"));      // a raw blank was not escaped
    // The length agrees with the "a" before the escape, so a decoder that dropped the cut-off tail
    // would wrongly accept this.
    EXPECT_FALSE(DecodeXText("1,a%"));       // escape cut off
    EXPECT_FALSE(DecodeXText("x,a"));        // no length
    EXPECT_FALSE(DecodeXText(",a"));         // empty length
    EXPECT_FALSE(DecodeXText("-1,"));        // signed length
    EXPECT_FALSE(DecodeXText("abc"));        // no comma
    EXPECT_FALSE(DecodeXText("99999999,a")); // beyond the cap
    // One byte was announced and one is there, so the length is right and the unescaped byte
    // itself is the reason for the refusal.
    EXPECT_FALSE(DecodeXText("1,\x80"));     // raw high byte
}

// 2147483647 is the largest 32-bit int, and one more must be refused rather than wrap round. The
// whole text has to be the number: a leading blank or plus, which atoi would skip, and trailing
// characters, which it would ignore, are both errors. A minus is accepted here, though not in the
// length of an X-Text.
TEST(ParseInteger, AcceptsOnlyPlainDecimalInts) {
    EXPECT_EQ(ParseInteger("0"), 0);
    EXPECT_EQ(ParseInteger("-2"), -2);
    EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
    for (const char* bad : {"", "+1", " 1", "1 ", "1x", "2147483648", "0x10", "--1", "1.5"})
        EXPECT_FALSE(ParseInteger(bad)) << bad;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    // Incomplete means that more bytes could still finish the request, so it must not be given for
    // input that no further bytes can mend.
    ParsedHttpRequest::Outcome expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseHttpRequestTest : public testing::TestWithParam<ParseCase> {};

// The bytes are handed over in one piece and the outcome alone is compared; the parts read from a
// request are checked in the separate tests at the end.
TEST_P(ParseHttpRequestTest, GivesTheExpectedOutcome) {
    EXPECT_EQ(ParseHttpRequest(GetParam().bytes).outcome, GetParam().expected);
}

// Besides being parsed whole, it is cut to 30 bytes, which ends inside the target at "?Bo", and is
// put behind a chunked request to show that bytes of a following request do not spoil the first.
const std::string kGood = "GET /ULKLibrary.dll?GetPage?Book=1&Page=0 HTTP/1.1\r\nHost: x\r\n\r\n";

// A POST with these extra header lines and the reader's body.
std::string Post(const std::string& fields) {
    // Each line in fields must bring its own CR LF. The length 13 is 2 + 9 + 2 for CR LF, "Note
    // Data", CR LF. The field-cap rows count name and value without the colon and blank: "Cookie"
    // is 6 bytes, so a value of the cap less 6 just fits and one of the cap less 5 is a byte over.
    return "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nHost: x\r\n" + fields +
           "Content-Length: 13\r\n\r\n\r\nNote Data\r\n";
}

// A POST whose body is sent with these transfer codings, in one chunk and
// the last chunk, then these trailer lines.
std::string Chunked(const std::string& codings, const std::string& trailer) {
    // The size line "d" is hexadecimal for the 13 body bytes; the CR LF after them closes the
    // chunk and "0" is the last chunk. Every trailer line needs its own CR LF, as the final one
    // added here is the blank line that ends the message.
    return "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nTransfer-Encoding: " + codings +
           "\r\n\r\nd\r\n\r\nNote Data\r\n\r\n0\r\n" + trailer + "\r\n";
}

// A chunked POST of the reader's body whose first chunk-size line is line.
std::string ChunkLine(const std::string& line) {
    // The line must include its CR LF and give the size d, or the body no longer matches. In the
    // cap rows "d;" and CR LF take 4 bytes, so an extension of the cap less 4 fills the line
    // exactly. The size made of 69999 zeros and a "d" is still 13, so it is refused for its
    // length, not its value.
    return "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + line +
           "\r\nNote Data\r\n\r\n0\r\n\r\n";
}

// Two trailer fields, "A: " and 4000 bytes, then "B: " and size bytes.
std::string Trailers(std::size_t size) {
    // The cap rows subtract 4008: 3 + 4000 + 2 for the first field with its line end, and 3 for
    // "B: ". The line end after the last field is not counted, so Trailers(cap - 4008) just fits
    // and 4007 is one byte over.
    return Chunked("chunked",
                   "A: " + std::string(4000, 'a') + "\r\nB: " + std::string(size, 'b') + "\r\n");
}

// X-Text has more room than other fields: 100 KiB of it passes where a 70000-byte Cookie does not.
// UnendingChunkLine has to be HeaderTooLarge rather than Incomplete, or a caller would go on
// reading a line that never ends. Among the codings, "gzip, chunked" has a body whose end can be
// found but whose content is not decoded, hence UnsupportedCoding; without a final chunked the end
// is unknown, hence Malformed. A Content-Length beside chunked is refused because the two could
// disagree about where the body ends.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseHttpRequestTest,
    testing::Values(
        ParseCase{"Complete", kGood, ParsedHttpRequest::Outcome::Complete},
        ParseCase{"TruncatedHeader", kGood.substr(0, 30), ParsedHttpRequest::Outcome::Incomplete},
        ParseCase{"TruncatedBody", "POST /x HTTP/1.1\r\nContent-Length: 13\r\n\r\n\r\nNote",
                  ParsedHttpRequest::Outcome::Incomplete},
        ParseCase{"Empty", "", ParsedHttpRequest::Outcome::Incomplete},
        ParseCase{"Garbage", "\x01\x02\x03 nonsense\r\n\r\n",
                  ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"BadVersion", "GET / HTTP/9\r\n\r\n", ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"HugeHeader",
                  "GET / HTTP/1.1\r\nX-Text: " + std::string(limits::kMaxHeaderBytes, 'a') +
                      "\r\n\r\n",
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"HugeBody",
                  "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'a'),
                  ParsedHttpRequest::Outcome::BodyTooLarge},
        // Fields of 64 KiB and more once threw out of the parser.
        ParseCase{"XTextOf100KiB", Post("X-Text: " + std::string(100 * 1024, 'a') + "\r\n"),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"LongCookie", Post("Cookie: " + std::string(70000, 'c') + "\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"LongFieldName", Post(std::string(70000, 'n') + ": x\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"FieldJustOverTheFieldCap",
                  Post("Cookie: " + std::string(limits::kMaxFieldBytes - 5, 'c') + "\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"FieldAtTheFieldCap",
                  Post("Cookie: " + std::string(limits::kMaxFieldBytes - 6, 'c') + "\r\n"),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"ShortTrailer", Chunked("chunked", "X-Text: 1,a\r\n"),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"LongTrailerField", Chunked("chunked", "T: " + std::string(70000, 't') + "\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        // The framing of a chunked body is capped: each chunk-size line as a
        // whole (size, extensions, line end), and the trailer fields together.
        ParseCase{"ChunkExtensionOf70000Bytes", ChunkLine("d;" + std::string(70000, 'e') + "\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"ShortChunkExtension", ChunkLine("d;name=value;other\r\n"),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"ChunkLineAtTheCap",
                  ChunkLine("d;" + std::string(limits::kMaxChunkLineBytes - 4, 'e') + "\r\n"),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"ChunkLineJustOverTheCap",
                  ChunkLine("d;" + std::string(limits::kMaxChunkLineBytes - 3, 'e') + "\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"ChunkSizeOf70000Digits", ChunkLine(std::string(69999, '0') + "d\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"UnendingChunkLine",
                  "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nd;" +
                      std::string(limits::kMaxHeaderBytes, 'e'),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"TrailersAtTheCap", Trailers(limits::kMaxTrailerBytes - 4008),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"TrailersJustOverTheCap", Trailers(limits::kMaxTrailerBytes - 4007),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"TrailerFieldsOverTheCapTogether",
                  Chunked("chunked", "A: " + std::string(3000, 'a') +
                                         "\r\nB: " + std::string(3000, 'b') +
                                         "\r\nC: " + std::string(3000, 'c') + "\r\n"),
                  ParsedHttpRequest::Outcome::HeaderTooLarge},
        ParseCase{"ShortChunkedRequestThenAnother", Chunked("chunked", "") + kGood,
                  ParsedHttpRequest::Outcome::Complete},
        // Transfer codings: only a single, final chunked frames a body.
        ParseCase{"ChunkedInCapitals", Chunked("CHUNKED", ""),
                  ParsedHttpRequest::Outcome::Complete},
        ParseCase{"Gzip", Chunked("gzip", ""), ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"ChunkedThenGzip", Chunked("chunked, gzip", ""),
                  ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"ChunkedTwice", Chunked("chunked, chunked", ""),
                  ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"GzipThenChunked", Chunked("gzip, chunked", ""),
                  ParsedHttpRequest::Outcome::UnsupportedCoding},
        ParseCase{"GzipThenChunkedInTwoFields",
                  "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: "
                  "chunked\r\n\r\n0\r\n\r\n",
                  ParsedHttpRequest::Outcome::UnsupportedCoding},
        ParseCase{"EmptyCodingList", Chunked("", ""), ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"ChunkedInHttp10",
                  "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
                  ParsedHttpRequest::Outcome::Malformed},
        ParseCase{"ChunkedWithContentLength",
                  "POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: "
                  "chunked\r\n\r\n0\r\n\r\n",
                  ParsedHttpRequest::Outcome::Malformed}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseHttpRequest, ReadsTheXTextHeaderAndKeepAlive) {
    const std::string noteHeader(60000, 'n'); // well beyond Beast's default 8 KB limit
    const ParsedHttpRequest parsed =
        ParseHttpRequest("POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: 60000," + noteHeader +
                         "\r\nContent-Length: 13\r\n\r\n\r\nNote Data\r\n");
    ASSERT_EQ(parsed.outcome, ParsedHttpRequest::Outcome::Complete);
    EXPECT_EQ(parsed.parts.method, "POST");
    EXPECT_EQ(parsed.parts.target, "/ULKLibrary.dll?AddNote");
    // Stops the test here if the header was not found, since the next line dereferences it.
    ASSERT_TRUE(parsed.parts.xText);
    // 60000 bytes of text and 6 for "60000,": the parser passes the header on as sent, with its
    // length prefix, and leaves decoding to DecodeXText.
    EXPECT_EQ(parsed.parts.xText->size(), 60006u);
    // HTTP/1.1 keeps the connection open unless the request says otherwise, and this one has no
    // Connection field.
    EXPECT_TRUE(parsed.parts.keepAlive);
    EXPECT_FALSE(parsed.parts.repeatedXText);
}

// A second X-Text does not make the message malformed: parsing completes and sets a flag, so
// whoever uses the parts has to look at repeatedXText before relying on xText.
TEST(ParseHttpRequest, NoticesARepeatedXText) {
    const ParsedHttpRequest parsed =
        ParseHttpRequest("POST / HTTP/1.1\r\nX-Text: 1,a\r\nX-Text: 1,b\r\n\r\n");
    ASSERT_EQ(parsed.outcome, ParsedHttpRequest::Outcome::Complete);
    EXPECT_TRUE(parsed.parts.repeatedXText);
}

} // namespace
} // namespace ulklibrary
