// The request layer and the server's charset: every request asks for UTF-8,
// every text reply is delivered as UTF-8 by its label, and every text sent
// (URL text arguments, X-Text) goes in the charset the server's replies name.

#include "net/HttpConnection.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "tests/support/BitmapFileBuilder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScriptSamples.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// TextsSent tells these two apart by pointer, so its loop has to go over these constants
// themselves and not over copies of their characters.
constexpr const char* kUtf8Label = "text/plain; charset=utf-8";
constexpr const char* kWindows1252Label = "text/plain; charset=windows-1252";

// A null label adds no Content-Type header at all, which is how the rows for an older server are
// made. An empty string would still add the header, with an empty value.
ScriptedReply Labelled(int status, std::string body, const char* label) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    if (label != nullptr) {
        reply.headers.emplace_back("Content-Type", label);
    }
    return reply;
}

// Takes the length from bodyLength and does not look for a terminating zero, so zero bytes inside
// a body would be compared too. The body must not be null: callers check for RequestOk first.
std::string Text(const ServerRequest& request) {
    return {static_cast<const char*>(request.body), static_cast<std::size_t>(request.bodyLength)};
}

// Gives each test its own server and a connection that has not yet seen a reply. The server is a
// member, so it is there before SetUp asks for its address and is still there when TearDown
// disconnects.
class Charsets : public testing::Test {
protected:
    void SetUp() override {
        Session().serverHost = server.HostAndPort();
        Session().currentBook = 0;
        Session().currentPage = -1;
        // Connects last because the address comes from Session().serverHost, set above. No request
        // is sent here, so the charset is still Unknown when the test body starts.
        ASSERT_EQ(ConnectToServer(), 0);
    }
    void TearDown() override { DisconnectFromServer(); }

    // Reads the charset from the connection object, not from the session, so a reconnect changes
    // the answer. Call it only while connected: the handle is null when no connection is open.
    static ServerCharset Known() { return Session().connectionHandle.load()->Charset(); }

    // Pass into to look at the delivered body or the status afterwards. Without it the request is
    // a local that ends with this call, and the result code is all that is left.
    RequestResult Get(const std::string& url, std::int32_t bodyKind = BodyNone,
                      ServerRequest* into = nullptr) {
        ServerRequest own;
        ServerRequest& request = into != nullptr ? *into : own;
        request.url = url;
        request.bodyKind = bodyKind;
        return SendServerRequest(&request);
    }
    RequestResult Post(const std::string& url, const std::string& text) {
        ServerRequest request;
        request.url = url;
        // The request points at the caller's characters instead of copying them, so text has to
        // live until SendServerRequest returns. The reference parameter sees to that, even for a
        // temporary.
        request.SetPostText(text.c_str(), static_cast<std::int32_t>(text.size()));
        return SendServerRequest(&request);
    }
    // Answers the first request with the label, so the layer learns it.
    void Learn(const char* label) {
        // The reply is queued before the request goes out, so that this request is the one it
        // answers. A failing ASSERT leaves only this helper; the calling test goes on.
        server.QueueReply(Labelled(200, "OK", label));
        ASSERT_EQ(Get(FormatGetPageUrl(0, 0)), RequestOk);
    }

    LoopbackHttpServer server;
};

TEST_F(Charsets, EveryRequestAsksForUtf8) {
    ASSERT_EQ(Get(FormatGetPageUrl(1, 2), BodyText), RequestOk);
    ASSERT_EQ(Post(FormatAddNoteUrl("u", "p", 1, 2, 3), "note"), RequestOk);
    ASSERT_EQ(Get(FormatGetSmallPictureUrl(1, 2, 3)), RequestOk);
    for (const RecordedRequest& request : server.Requests()) {
        // Counts the header as well as reading it, because a second Accept-Charset line could hide
        // behind a correct first one.
        EXPECT_EQ(request.HeaderCount("Accept-Charset"), 1u) << request.target;
        EXPECT_EQ(request.Header("Accept-Charset"), "utf-8") << request.target;
    }
}

// One reply and what should come of it: body holds the bytes on the wire, delivered the UTF-8 text
// the caller should get, and learned what the connection should then know about the server.
struct LabelCase {
    const char* name;
    const char* label; // null: none
    std::string body;
    std::string delivered;
    ServerCharset learned;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside
// LabelCase. Without it, listings would show the row as raw bytes.
void PrintTo(const LabelCase& row, std::ostream* out) {
    *out << row.name;
}

// Uses WithParamInterface and not TestWithParam, because Charsets already brings in testing::Test
// and a second copy of that base would be ambiguous.
class ReplyLabelsOnTheWire : public Charsets, public testing::WithParamInterface<LabelCase> {};

TEST_P(ReplyLabelsOnTheWire, DecideHowTheTextIsReadAndWhatTheServerSpeaks) {
    const LabelCase& row = GetParam();
    EXPECT_EQ(Known(), ServerCharset::Unknown);
    server.QueueReply(Labelled(200, row.body, row.label));
    ServerRequest request;
    ASSERT_EQ(Get(FormatGetPageUrl(1, 2), BodyText, &request), RequestOk);
    EXPECT_EQ(Text(request), row.delivered);
    EXPECT_EQ(Known(), row.learned);
}

// In the malformed row 0xE9 would open a three-byte character but nothing follows, so it becomes
// U+FFFD, bytes EF BF BD. Under windows-1252 the same byte is a whole character, C3 A9 in UTF-8,
// and 0x80 is the euro sign, E2 82 AC. The unlabelled reply is read in that code page too, which
// turns 0x93 and 0x94 into curly quotes.
INSTANTIATE_TEST_SUITE_P(
    Labels, ReplyLabelsOnTheWire,
    testing::Values(LabelCase{"Utf8", kUtf8Label, "\xce\xb1\xce\xb2", "\xce\xb1\xce\xb2",
                              ServerCharset::Utf8},
                    LabelCase{"Utf8WithAMalformedByte", kUtf8Label, "a\xe9", "a\xef\xbf\xbd",
                              ServerCharset::Utf8},
                    LabelCase{"Windows1252", kWindows1252Label, "caf\xe9 \x80",
                              "caf\xc3\xa9 \xe2\x82\xac", ServerCharset::Windows1252},
                    LabelCase{"NoLabelIsAnOlderServer", nullptr, "\x93quoted\x94",
                              "\xe2\x80\x9cquoted\xe2\x80\x9d", ServerCharset::Windows1252}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST_F(Charsets, ABitmapReplyLeavesWhatTheServerSpeaks) {
    // Starts from UTF-8 on purpose: an image label taken for a charset label would read as
    // Windows1252, and that overwrite would go unseen if the server were already known as
    // Windows1252.
    Learn(kUtf8Label);
    BitmapFileBuilder bitmap;
    bitmap.width = 1;
    bitmap.height = 1;
    // One pixel of three bytes, padded to the four-byte boundary on which bitmap rows end.
    bitmap.pixels.assign(4, '\0');
    server.QueueReply(Labelled(200, bitmap.File(), "image/bmp"));
    ASSERT_EQ(Get(FormatGetSmallPictureUrl(1, 2, 3), BodyBitmap), RequestOk);
    EXPECT_EQ(Known(), ServerCharset::Utf8);
}

TEST_F(Charsets, ANewConnectionLearnsTheCharsetAfresh) {
    Learn(kWindows1252Label);
    ASSERT_EQ(ConnectToServer(), 0);
    EXPECT_EQ(Known(), ServerCharset::Unknown);
}

class TextsSent : public Charsets, public testing::WithParamInterface<ScriptSample> {};

// Find and GetIndexWord texts, login fields and X-Text, to each kind of server.
TEST_P(TextsSent, TravelInTheServersCharset) {
    const ScriptSample& sample = GetParam();
    for (const char* label : {kUtf8Label, kWindows1252Label}) {
        SCOPED_TRACE(label);
        // A new connection for each label, so that what the first pass learned cannot decide how
        // the second pass sends.
        ASSERT_EQ(ConnectToServer(), 0);
        // The three requests below are answered with the same label, so their replies cannot
        // change the charset halfway through.
        server.SetDefaultReply(Labelled(200, "OK", label));
        // Needed before any text is sent: while the charset is Unknown, texts go out as UTF-8, and
        // the windows-1252 pass would fail on its first request.
        Learn(label);
        const bool utf8 = label == kUtf8Label;
        const std::string& expected = utf8 ? sample.utf8 : sample.windows1252;
        // The server keeps its record across both passes, so the checks count from here: 1 after
        // the first Learn, 5 after the second (1 + 3 + 1).
        const std::size_t first = server.Requests().size();
        ASSERT_EQ(Get(FormatFindUrl(1, 2, sample.utf8, 0, 0, 0)), RequestOk);
        ASSERT_EQ(Get(FormatGetIndexWordUrl(1, sample.utf8)), RequestOk);
        ASSERT_EQ(Post(FormatAddNoteUrl(sample.utf8, sample.utf8, 1, 2, 3), sample.utf8),
                  RequestOk);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), first + 3);
        EXPECT_EQ(DecodedArgument(requests[first].target, "Text"), expected);
        EXPECT_EQ(DecodedArgument(requests[first + 1].target, "Text"), expected);
        EXPECT_EQ(DecodedArgument(requests[first + 2].target, "Password"), expected);
        const std::string xText = requests[first + 2].Header("X-Text");
        EXPECT_EQ(DecodedXText(xText), expected);
        // The number before the first comma counts bytes in the charset sent, not characters: an e
        // with acute accent counts 2 in UTF-8 and 1 in windows-1252.
        EXPECT_EQ(xText.substr(0, xText.find(',')), std::to_string(expected.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, TextsSent, testing::ValuesIn(ScriptSamples()),
                         ScriptSampleName());

// A null firstLabel means a reply without a label and a null verb means GET. The requests field is
// how many the server should see in total: 2 where the name is sent again, otherwise 1.
struct RetryCase {
    const char* name;
    const char* user;
    const char* firstLabel;
    const char* verb;
    std::size_t requests;
    RequestResult result;
};

void PrintTo(const RetryCase& row, std::ostream* out) {
    *out << row.name;
}

class FirstRefusal : public Charsets, public testing::WithParamInterface<RetryCase> {};

// An older server reads a UTF-8 name as other characters and refuses it: the
// request goes once more in the code page; in no other case.
TEST_P(FirstRefusal, IsAskedOnceMoreInWindows1252OnlyByAnOlderServer) {
    const RetryCase& row = GetParam();
    server.QueueReply(Labelled(404, "", row.firstLabel));
    // Queued for every row, also where no second request is expected: a wrong repeat would then
    // succeed and show up both in the result and in the count.
    server.QueueReply(Labelled(200, "", kWindows1252Label));
    ServerRequest request;
    request.verb = row.verb;
    request.url = FormatConnectUrl(row.user, "pw");
    if (request.IsPost()) {
        request.SetPostText("x", 1);
    }
    EXPECT_EQ(SendServerRequest(&request), row.result);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), row.requests);
    EXPECT_EQ(DecodedArgument(requests[0].target, "UserName"), row.user);
    if (row.requests == 2) {
        // The second try has C3 AB as the single byte %EB, keeps the plus sign as login fields do,
        // and turns the Greek capital alpha, which windows-1252 lacks, into a question mark, %3F.
        EXPECT_EQ(requests[1].target, "/ULKLibrary.dll?Connect?UserName=Zo%EB+%3F&Password=pw");
        // The request reports the second reply; nothing of the first 404 remains in it.
        EXPECT_EQ(request.replyStatus, 200);
    }
}

// The last three rows each take away one condition for a repeat: the refusing server labels its
// reply UTF-8, the name has the same bytes in both charsets, or the request is a POST.
INSTANTIATE_TEST_SUITE_P(
    Replies, FirstRefusal,
    testing::Values(
        RetryCase{"OlderServer", "Zo\xc3\xab+\xce\x91", kWindows1252Label, nullptr, 2, RequestOk},
        RetryCase{"OlderServerWithoutLabel", "Zo\xc3\xab+\xce\x91", nullptr, nullptr, 2, RequestOk},
        RetryCase{"Utf8ServerMeantIt", "Zo\xc3\xab+\xce\x91", kUtf8Label, nullptr, 1,
                  RequestNotFound},
        RetryCase{"AsciiNameMeansTheSame", "anna", kWindows1252Label, nullptr, 1, RequestNotFound},
        RetryCase{"PostIsNeverSentTwice", "Zo\xc3\xab+\xce\x91", kWindows1252Label, "POST", 1,
                  RequestNotFound}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST_F(Charsets, OnceTheServerIsKnownARefusalIsFinal) {
    Learn(kWindows1252Label);
    server.QueueReply(Labelled(404, "", kWindows1252Label));
    ASSERT_EQ(Get(FormatConnectUrl("Zo\xc3\xab", "pw")), RequestNotFound);
    const auto requests = server.Requests();
    // One request from Learn and one refused Connect. The name already went out as %EB, so a
    // repeat in the code page would have nothing new to say.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/ULKLibrary.dll?Connect?UserName=Zo%EB&Password=pw");
}

} // namespace
