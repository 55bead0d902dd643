/*
 * Sends real requests through SendServerRequest to a scripted server on this machine and checks
 * the result code, the details left in the request and what the server saw. A test queues its
 * replies first, then sends; the server's record afterwards shows how many requests and
 * connections there were. Host, current page and connection sit in the shared session, and
 * timeouts and reply limits are global too, so the fixture sets the former before each test and
 * restores the latter after it. Timeouts and limits take effect at the next ConnectToServer, so
 * tests that change them connect again.
 */
#include "net/BitmapReply.h"
#include "net/HttpConnection.h"
#include "net/HttpSession.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "tests/support/BitmapFileBuilder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestTimeouts.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace {

// A library server of the test's own, connected before each test.
class ServerRequests : public testing::Test {
protected:
    void SetUp() override {
        Session().serverHost = server.HostAndPort();
        // StaleGuard changes the current book and page, and the session outlives a test, so each
        // test starts again from these values.
        Session().currentBook = 0;
        Session().currentPage = -1;
        ASSERT_EQ(ConnectToServer(), 0);
    }
    void TearDown() override {
        DisconnectFromServer();
        // These settings are shared by the whole process; left as they are, a short timeout or
        // small limit would make later tests fail.
        SetHttpTimeouts(HttpTimeouts{});
        SetHttpReplyLimits(HttpReplyLimits{});
    }

    // As a member it outlives TearDown, so the client disconnects while the server is still there.
    LoopbackHttpServer server;
};

// Valid for a delivered body only; a body that is null after a failure must not come here.
std::string Text(const ServerRequest& request) {
    return {static_cast<const char*>(request.body), static_cast<std::size_t>(request.bodyLength)};
}

std::string TenByThreeFile() {
    BitmapFileBuilder builder;
    builder.width = 10;
    builder.height = 3;
    // Ten pixels of three bytes make 30, padded to 32 per row; three rows make 96.
    builder.pixels.assign(96, '\x33');
    return builder.File();
}

// The default body is not empty because an empty text counts as a failed read, which would blur
// the rows that are about something else.
ScriptedReply Reply(int status, std::string body = "body") {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// The position counts bytes of the body, so the headers still announce the full length and the
// client can tell that the end is missing.
ScriptedReply Cut(ScriptedReply reply, std::size_t after) {
    reply.cutAfter = after;
    return reply;
}

ScriptedReply Chunked(ScriptedReply reply) {
    reply.chunked = true;
    return reply;
}

// The bytes replace the whole reply, status line and headers included, so a row can send something
// that is not HTTP. Raw("") closes the connection without a word.
ScriptedReply Raw(std::string bytes) {
    ScriptedReply reply;
    reply.raw = std::move(bytes);
    return reply;
}

// A null verb means GET. The body kind is part of the case because the same reply can succeed or
// fail depending on what was asked for: an empty 200 is fine for BodyNone and a failed read for
// BodyText.
struct ResultCase {
    const char* name;
    ScriptedReply reply;
    const char* verb;
    std::int32_t bodyKind;
    RequestResult expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const ResultCase& row, std::ostream* out) {
    *out << row.name;
}

class ResultCodes : public ServerRequests, public testing::WithParamInterface<ResultCase> {};

TEST_P(ResultCodes, FollowTheReply) {
    const ResultCase& row = GetParam();
    server.QueueReply(row.reply);
    ServerRequest request;
    request.verb = row.verb;
    request.url = FormatGetPageUrl(1, 2);
    request.bodyKind = row.bodyKind;
    if (request.IsPost()) {
        request.SetPostText("note", 4);
    }
    EXPECT_EQ(SendServerRequest(&request), row.expected);
    // No failure in this table leads to a second try, not even a connection closed without a
    // reply.
    EXPECT_EQ(server.Requests().size(), 1u);
    // A POST is left out because its body is the caller's own text, which stays in place whatever
    // the reply.
    if (row.expected != RequestOk && !request.IsPost()) {
        EXPECT_EQ(request.body, nullptr); // nothing usable is left behind
    }
}

// The codes name the step that failed. Closed before any byte gives RequestGetFailed or
// RequestPostFailed, an unusable or missing status line RequestNoStatus, and a body that is short,
// empty or malformed RequestReadFailed. Of the final statuses here 200 alone succeeds; even 201 is
// an HTTP error. The cut bitmap is 14 + 40 + 95 = 149 bytes, one short of the whole file, and the
// hostile one has 0x7FFFFFFF, little-endian, as the offset of its pixels.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResultCodes,
    testing::Values(
        ResultCase{"TextRead", Reply(200, "hello"), nullptr, BodyText, RequestOk},
        ResultCase{"ChunkedTextRead", Chunked(Reply(200, std::string(5000, 'c'))), nullptr,
                   BodyText, RequestOk},
        ResultCase{"BodyNotAskedFor", Reply(200), nullptr, BodyNone, RequestOk},
        ResultCase{"EmptyText", Reply(200, ""), nullptr, BodyText, RequestReadFailed},
        ResultCase{"EmptyWithoutReading", Reply(200, ""), nullptr, BodyNone, RequestOk},
        ResultCase{"TextCutShort", Cut(Reply(200, std::string(3000, 't')), 1500), nullptr, BodyText,
                   RequestReadFailed},
        ResultCase{"UnknownBodyKind", Reply(200), nullptr, 9, RequestReadFailed},
        ResultCase{"NotFound", Reply(404, "no such page"), nullptr, BodyText, RequestNotFound},
        ResultCase{"ServerError", Reply(500), nullptr, BodyText, RequestHttpError},
        ResultCase{"OtherStatus", Reply(201), nullptr, BodyNone, RequestHttpError},
        ResultCase{"GarbageInsteadOfStatus", Raw("NONSENSE\r\n\r\n"), nullptr, BodyText,
                   RequestNoStatus},
        ResultCase{"HeadersCutShort", Raw("HTTP/1.1 200 OK\r\nContent-Le"), nullptr, BodyText,
                   RequestNoStatus},
        ResultCase{"InterimStatusBeforeTheReply",
                   Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
                       "2\r\n\r\nok"),
                   nullptr, BodyText, RequestOk},
        ResultCase{"InterimStatusOnly", Raw("HTTP/1.1 100 Continue\r\n\r\n"), nullptr, BodyText,
                   RequestNoStatus},
        ResultCase{"GetClosedWithoutReply", Raw(""), nullptr, BodyText, RequestGetFailed},
        ResultCase{"PostClosedWithoutReply", Raw(""), "POST", BodyNone, RequestPostFailed},
        ResultCase{"PostAccepted", Reply(200, "not read"), "POST", BodyText, RequestOk},
        ResultCase{"PostNotFound", Reply(404), "POST", BodyNone, RequestNotFound},
        ResultCase{"PostServerError", Reply(500), "POST", BodyNone, RequestHttpError},
        ResultCase{"BitmapRead", Reply(200, TenByThreeFile()), nullptr, BodyBitmap, RequestOk},
        ResultCase{"BitmapNotBM", Reply(200, "XY" + TenByThreeFile().substr(2)), nullptr,
                   BodyBitmap, RequestReadFailed},
        ResultCase{"BitmapCutShort", Cut(Reply(200, TenByThreeFile()), 14 + 40 + 95), nullptr,
                   BodyBitmap, RequestReadFailed},
        ResultCase{"BitmapHostileOffset",
                   Reply(200, TenByThreeFile().replace(10, 4, "\xff\xff\xff\x7f")), nullptr,
                   BodyBitmap, RequestReadFailed}),
    [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// A round size where an off-by-one in growing the buffer would show. The terminating zero lies
// just behind the text and is not part of bodyLength.
TEST_F(ServerRequests, TextOfExactly1024BytesEndsWithAZeroAt1024) {
    const std::string body(1024, 'x');
    server.QueueReply(Reply(200, body));
    ServerRequest request;
    request.url = FormatGetPageUrl(1, 2);
    request.bodyKind = BodyText;
    ASSERT_EQ(SendServerRequest(&request), RequestOk);
    ASSERT_EQ(request.bodyLength, 1024);
    EXPECT_EQ(Text(request), body);
    EXPECT_EQ(static_cast<const char*>(request.body)[1024], '\0');
}

TEST_F(ServerRequests, BitmapArrivesWithItsInfoBlockAndImageSize) {
    server.QueueReply(Reply(200, TenByThreeFile()));
    ServerRequest request;
    request.url = FormatGetSmallPictureUrl(1, 2, 1);
    request.bodyKind = BodyBitmap;
    ASSERT_EQ(SendServerRequest(&request), RequestOk);
    // The length is that of the pixels alone, 96, not of the 150-byte file with its 14-byte file
    // header and 40-byte info block.
    EXPECT_EQ(request.bodyLength, 96);
    auto* reply = static_cast<BitmapReply*>(request.body);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->infoBlock.size(), 40u);
    EXPECT_EQ(reply->bitmap->Width(), 10);
    // The last pixel byte, which shows that the image was filled to its end.
    EXPECT_EQ(reply->bits[95], 0x33);
}

TEST_F(ServerRequests, GetCarriesAgentAndAcceptedTypes) {
    ServerRequest request;
    request.url = FormatGetPageUrl(3, 12);
    ASSERT_EQ(SendServerRequest(&request), RequestOk);
    const RecordedRequest received = server.Requests().at(0);
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.target, "/ULKLibrary.dll?GetPage?Book=3&Page=12");
    EXPECT_EQ(received.Header("User-Agent"), "ULKReader");
    EXPECT_EQ(received.Header("Accept"), "text/*, image/*");
    EXPECT_TRUE(received.body.empty());
}

TEST_F(ServerRequests, PostCarriesItsTextInExactlyOneXTextLine) {
    server.QueueReply(Reply(200, "a reply body that is not read"));
    const std::string text = "line one\r\nline two 100%";
    ServerRequest request;
    request.url = FormatAddNoteUrl("jane", "pw", 1, 2, 3);
    request.SetPostText(text.c_str(), static_cast<std::int32_t>(text.size()));
    ASSERT_EQ(SendServerRequest(&request), RequestOk);
    EXPECT_EQ(request.body, text.c_str()); // the caller's text, untouched
    const RecordedRequest received = server.Requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.HeaderCount("X-Text"), 1u);
    // The count is 8 for the first line, 2 for the line break and 13 for the second line, 23 in
    // all, taken before escaping. Escaping the line break is what keeps the text within one header
    // line.
    EXPECT_EQ(received.Header("X-Text"), "23,line%20one%0D%0Aline%20two%20100%25");
    // The body is a fixed marker; the note itself travels in the header.
    EXPECT_EQ(received.body, "\r\nNote Data\r\n");
}

TEST_F(ServerRequests, UrlThatCannotTravelAsItIsIsNotOpened) {
    // A raw blank would end the target within the request line, a line break would start a header
    // of the text's choosing, and a target without a leading slash is not a path on this server.
    for (const char* url : {"/ULKLibrary.dll?Find?Text=a b", "/x\r\nHost: elsewhere", "no-slash"}) {
        ServerRequest request;
        request.url = url;
        EXPECT_EQ(SendServerRequest(&request), RequestOpenFailed) << url;
    }
    EXPECT_TRUE(server.Requests().empty());
}

// DisconnectFromServer runs here and again in TearDown, so it has to bear being called with
// nothing open.
TEST_F(ServerRequests, NotConnectedSendsNothing) {
    DisconnectFromServer();
    EXPECT_FALSE(Session().connected);
    ServerRequest request;
    request.url = FormatGetPageUrl(1, 2);
    EXPECT_EQ(SendServerRequest(&request), RequestNotSent);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ServerRequests, ConsecutiveRequestsReuseOneConnection) {
    server.QueueReply(Reply(404, std::string(2000, 'n'))); // an unread body does not spoil it
    for (int i = 0; i < 5; ++i) {
        ServerRequest request;
        request.url = FormatGetPageUrl(1, i);
        request.bodyKind = BodyText;
        // The result is ignored because the first reply is a 404; what matters is the number of
        // connections afterwards.
        SendServerRequest(&request);
    }
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(server.ConnectionsAccepted(), 1u);
}

TEST_F(ServerRequests, ConnectingContactsNobodyAndTheBodyCanBeTaken) {
    // SetUp has already connected, so this shows that connecting only prepares the handles and the
    // first request opens the socket.
    EXPECT_EQ(server.ConnectionsAccepted(), 0u);
    server.QueueReply(Reply(200, "taken"));
    ServerRequest request;
    request.url = FormatGetPageUrl(1, 2);
    request.bodyKind = BodyText;
    ASSERT_EQ(SendServerRequest(&request), RequestOk);
    // Asked before the text is taken, to show that asking for the wrong kind returns null and
    // leaves the body in place.
    EXPECT_EQ(request.TakeBitmapReply(), nullptr); // not the kind delivered
    // Ownership moves to the caller, and the request is left with a null body and length 0, so the
    // two cannot both free it.
    const std::unique_ptr<char[]> text = request.TakeTextBody();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "taken");
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.bodyLength, 0);
}

TEST_F(ServerRequests, ConnectClosesTheOpenConnectionFirst) {
    // Holding the old connection keeps the object alive after the session drops it. That allows
    // the question whether it was closed, and keeps the new one from getting the same address.
    const std::shared_ptr<HttpConnection> first = Session().connectionHandle.load();
    ASSERT_EQ(ConnectToServer(), 0);
    EXPECT_TRUE(first->IsClosed());
    EXPECT_NE(Session().connectionHandle.load(), first);
}

TEST_F(ServerRequests, StallingServerEndsTheRequestWithTheStepThatFailed) {
    SetHttpTimeouts({std::chrono::milliseconds(30'000), std::chrono::seconds(1)});
    ASSERT_EQ(ConnectToServer(), 0); // takes the new timeouts
    auto neverBeforeTheEnd = std::make_shared<ReplyGate>();
    ScriptedReply silent;
    // A gate without a byte count holds back the whole reply, so not even a status line arrives
    // and the request fails as a GET. The second reply sends its headers and 10 bytes first, and
    // therefore fails while reading.
    silent.gate = neverBeforeTheEnd;
    server.QueueReply(silent);
    ScriptedReply stallsInTheBody = Reply(200, std::string(3000, 's'));
    stallsInTheBody.gate = neverBeforeTheEnd;
    stallsInTheBody.gateAfterBodyBytes = 10;
    server.QueueReply(stallsInTheBody);

    ServerRequest first;
    first.url = FormatGetPageUrl(1, 1);
    first.bodyKind = BodyText;
    EXPECT_EQ(SendServerRequest(&first), RequestGetFailed);
    ServerRequest second;
    second.url = FormatGetPageUrl(1, 2);
    second.bodyKind = BodyText;
    EXPECT_EQ(SendServerRequest(&second), RequestReadFailed);
    // Lets go of both replies still waiting at the gate. The checks above are EXPECT and not
    // ASSERT, so this line is reached even when they fail.
    neverBeforeTheEnd->Open();
}

// The member pointer picks the one limit to shorten, so a row fails by that limit and not by the
// other.
const HttpTimeouts kShortTotal = test::WithShortLimit(&HttpTimeouts::exchangeTimeout);
const HttpTimeouts kShortStall = test::WithShortLimit(&HttpTimeouts::stallTimeout);
// For rows that test neither limit.
const HttpTimeouts kNoShortLimit = test::LongTimeouts();

// Sends a little every 10 milliseconds, so the connection is never quiet for long and the limit on
// the whole exchange has to end it.
ScriptedReply Drip() {
    ScriptedReply reply;
    reply.dripEvery = std::chrono::milliseconds(10);
    return reply;
}

// Takes the reply by value and returns it, so that these helpers can be nested within a table row.
ScriptedReply WithHeader(ScriptedReply reply, std::string name, std::string value) {
    reply.headers.emplace_back(std::move(name), std::move(value));
    return reply;
}

// Small enough that rows can go just up to it and just past it without large bodies.
constexpr std::size_t kTextLimit = 64 * 1024;

struct FailureCase {
    const char* name;
    ScriptedReply reply;
    HttpTimeouts timeouts;
    // The reply goes silent for good: before anything (0) or after this
    // many body bytes.
    std::optional<std::size_t> silentAfter;
    // Empty for a row whose short limit may fall in another step on a slow
    // machine (before the headers): only the failure is the row's.
    std::optional<RequestResult> result;
    // Finer than the result code: RequestReadFailed, for example, can come with
    // FailureClosedEarly, FailureUnreadable or FailureTooLarge.
    RequestFailure failure;
    // Zero means that no status was read; an empty optional means that the row does not check it.
    std::optional<std::int32_t> replyStatus;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class Failures : public ServerRequests, public testing::WithParamInterface<FailureCase> {};

// A hostile or broken server: every request ends, at the latest at its
// limit, and the record says why, so the reader can tell the user.
TEST_P(Failures, EndTheRequestAndSayWhy) {
    const FailureCase& row = GetParam();
    SetHttpTimeouts(row.timeouts);
    SetHttpReplyLimits({kTextLimit});
    ASSERT_EQ(ConnectToServer(), 0); // takes the new limits
    ScriptedReply reply = row.reply;
    if (row.silentAfter) {
        reply.gate = std::make_shared<ReplyGate>(); // opened by the server's end
        // For 0 the byte count stays unset, and the gate then holds back the status line as well.
        if (*row.silentAfter > 0) {
            reply.gateAfterBodyBytes = row.silentAfter;
        }
    }
    server.QueueReply(reply);
    ServerRequest request;
    request.url = FormatGetPageUrl(1, 2);
    request.bodyKind = BodyText;
    // Kept in a variable because some rows leave the code open, while the check on the body below
    // still depends on it.
    const RequestResult result = SendServerRequest(&request);
    if (row.result) {
        EXPECT_EQ(result, *row.result);
    }
    EXPECT_EQ(request.failure, row.failure);
    if (row.replyStatus) {
        EXPECT_EQ(request.replyStatus, *row.replyStatus);
    }
    EXPECT_EQ(server.Requests().size(), 1u); // a redirect is not followed
    if (result != RequestOk) {
        EXPECT_EQ(request.body, nullptr);
    }
}

// A connection closed before any answer is FailureUnreachable, one closed within the headers or
// the body FailureClosedEarly. The status stays 200 where the reply began well and its body then
// failed. The limit itself is allowed: 65536 bytes pass and 65537 are too large, and the chunked
// row shows that the limit holds without an announced length.
INSTANTIATE_TEST_SUITE_P(
    Replies, Failures,
    testing::Values(
        FailureCase{"DripsForEver", Drip(), kShortTotal, std::nullopt, std::nullopt,
                    FailureTimedOut, std::nullopt},
        FailureCase{"SilentBeforeAnswering", Reply(200), kShortStall, 0, RequestGetFailed,
                    FailureStalled, 0},
        FailureCase{"StallsMidBody", Reply(200, std::string(3000, 's')), kShortStall, 10,
                    std::nullopt, FailureStalled, std::nullopt},
        FailureCase{"ServerError", Reply(500), kNoShortLimit, std::nullopt, RequestHttpError,
                    FailureStatus, 500},
        FailureCase{"RedirectToAnotherHost",
                    WithHeader(Reply(302), "Location", "http://127.0.0.2:1/ULKLibrary.dll?GetPage"),
                    kNoShortLimit, std::nullopt, RequestHttpError, FailureStatus, 302},
        FailureCase{"NotFound", Reply(404), kNoShortLimit, std::nullopt, RequestNotFound,
                    FailureStatus, 404},
        FailureCase{"ClosedMidBody", Cut(Reply(200, std::string(3000, 't')), 1500), kNoShortLimit,
                    std::nullopt, RequestReadFailed, FailureClosedEarly, 200},
        FailureCase{"ClosedMidHeaders", Raw("HTTP/1.1 200 OK\r\nContent-Le"), kNoShortLimit,
                    std::nullopt, RequestNoStatus, FailureClosedEarly, 0},
        FailureCase{"ClosedWithoutAnswering", Raw(""), kNoShortLimit, std::nullopt,
                    RequestGetFailed, FailureUnreachable, 0},
        FailureCase{"NotHttp", Raw("NONSENSE\r\n\r\n"), kNoShortLimit, std::nullopt,
                    RequestNoStatus, FailureUnreadable, 0},
        FailureCase{"EmptyText", Reply(200, ""), kNoShortLimit, std::nullopt, RequestReadFailed,
                    FailureUnreadable, 200},
        FailureCase{"LargerThanTheLimit", Reply(200, std::string(kTextLimit + 1, 'o')),
                    kNoShortLimit, std::nullopt, RequestReadFailed, FailureTooLarge, 200},
        FailureCase{"ChunkedLargerThanTheLimit",
                    Chunked(Reply(200, std::string(2 * kTextLimit, 'o'))), kNoShortLimit,
                    std::nullopt, RequestReadFailed, FailureTooLarge, 200},
        FailureCase{"ExactlyTheLimit", Reply(200, std::string(kTextLimit, 'o')), kNoShortLimit,
                    std::nullopt, RequestOk, FailureNone, 200}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// With TextOverflowFails a longer reply is an error and delivered is 0; with TextOverflowCut it
// succeeds with delivered bytes and cut set. A reply that fits is never marked cut.
struct TextLimitCase {
    const char* name;
    ScriptedReply reply;
    std::size_t maxTextBytes; // the request's own; 0 for the session's
    TextOverflow overflow;
    RequestResult result;
    RequestFailure failure;
    std::size_t delivered; // bytes of text
    bool cut;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const TextLimitCase& row, std::ostream* out) {
    *out << row.name;
}

class TextLimits : public ServerRequests, public testing::WithParamInterface<TextLimitCase> {};

// A request may ask for a lower text limit than the session's, never a
// higher one, and for a longer reply to be cut there: its first bytes
// delivered and marked cut, the rest never read (the connection is dropped)
// instead of failing.
TEST_P(TextLimits, FailOrCutTheReplyAtTheRequestsLimit) {
    const TextLimitCase& row = GetParam();
    SetHttpTimeouts(kNoShortLimit);
    SetHttpReplyLimits({kTextLimit});
    ASSERT_EQ(ConnectToServer(), 0); // takes the new limits
    server.QueueReply(row.reply);
    // Queued now for the request at the end, which shows whether the first one left its connection
    // usable.
    server.QueueReply(Reply(200, "next"));
    ServerRequest request;
    request.url = FormatGetContentsUrl(1);
    request.bodyKind = BodyText;
    request.maxTextBytes = row.maxTextBytes;
    request.textOverflow = row.overflow;
    EXPECT_EQ(SendServerRequest(&request), row.result);
    EXPECT_EQ(request.failure, row.failure);
    EXPECT_EQ(request.textCut, row.cut);
    if (row.result == RequestOk) {
        ASSERT_EQ(request.bodyLength, static_cast<std::int32_t>(row.delivered));
        EXPECT_EQ(Text(request), row.reply.body.substr(0, row.delivered));
        // A cut text ends in a zero like a whole one, so code that reads it as a C string stops at
        // the cut.
        EXPECT_EQ(static_cast<const char*>(request.body)[row.delivered], '\0');
    } else {
        EXPECT_EQ(request.body, nullptr);
    }

    // A body left unread takes its connection with it; one read whole
    // leaves it for the next request.
    ServerRequest next;
    next.url = FormatGetPageUrl(1, 2);
    next.bodyKind = BodyText;
    ASSERT_EQ(SendServerRequest(&next), RequestOk);
    EXPECT_EQ(Text(next), "next");
    EXPECT_FALSE(next.textCut);
    const bool readWhole = row.result == RequestOk && !row.cut;
    // The server numbers connections from 1. After a cut or a failure the unread rest would be
    // taken for the start of the next reply, so the next request must come on connection 2.
    EXPECT_EQ(server.Requests().at(1).connection, readWhole ? 1u : 2u);
}

// Bodies of distinct bytes, so a part taken from the wrong place shows.
std::string Counting(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The pattern repeats every 23 bytes, which does not divide usual buffer sizes: a part
        // taken 1024 bytes off is shifted by 12 letters, since 1024 = 44 * 23 + 12.
        body[i] = static_cast<char>('a' + i % 23);
    }
    return body;
}

// The first two rows stand on either side of the limit, 4000 and 4001 bytes. The last two ask for
// ten times the session's limit and still fail or are cut at 65536, so the lower of the two limits
// counts; 0 asks for none of its own.
INSTANTIATE_TEST_SUITE_P(
    Replies, TextLimits,
    testing::Values(
        TextLimitCase{"WithinTheRequestsLimit", Reply(200, Counting(4000)), 4000, TextOverflowCut,
                      RequestOk, FailureNone, 4000, false},
        TextLimitCase{"OverTheRequestsLimitFails", Reply(200, Counting(4001)), 4000,
                      TextOverflowFails, RequestReadFailed, FailureTooLarge, 0, false},
        TextLimitCase{"OverTheRequestsLimitIsCut", Reply(200, Counting(10'000)), 4000,
                      TextOverflowCut, RequestOk, FailureNone, 4000, true},
        TextLimitCase{"ChunkedOverTheRequestsLimitIsCut", Chunked(Reply(200, Counting(10'000))),
                      4000, TextOverflowCut, RequestOk, FailureNone, 4000, true},
        TextLimitCase{"OverTheSessionsLimitIsCut", Reply(200, Counting(kTextLimit + 5000)), 0,
                      TextOverflowCut, RequestOk, FailureNone, kTextLimit, true},
        TextLimitCase{"NoHigherThanTheSessionsLimit", Reply(200, Counting(kTextLimit + 1)),
                      10 * kTextLimit, TextOverflowFails, RequestReadFailed, FailureTooLarge, 0,
                      false},
        TextLimitCase{"CutNoLaterThanTheSessionsLimit", Reply(200, Counting(2 * kTextLimit)),
                      10 * kTextLimit, TextOverflowCut, RequestOk, FailureNone, kTextLimit, true}),
    [](const testing::TestParamInfo<TextLimitCase>& info) { return info.param.name; });

// An empty header means the reply has none. The expected value is -1 wherever no number of seconds
// can be read.
struct RetryAfterCase {
    const char* name;
    std::optional<std::pair<const char*, const char*>> header;
    std::int32_t expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const RetryAfterCase& row, std::ostream* out) {
    *out << row.name;
}

class RetryAfter : public ServerRequests, public testing::WithParamInterface<RetryAfterCase> {};

TEST_P(RetryAfter, IsReadInWholeSeconds) {
    const RetryAfterCase& row = GetParam();
    // The status alone makes the request fail with RequestHttpError; the header adds a detail to
    // the record and does not change the result.
    ScriptedReply reply = Reply(429);
    if (row.header) {
        reply = WithHeader(reply, row.header->first, row.header->second);
    }
    server.QueueReply(reply);
    ServerRequest request;
    request.url = FormatConnectUrl("anna", "pw");
    EXPECT_EQ(SendServerRequest(&request), RequestHttpError);
    EXPECT_EQ(request.replyStatus, 429);
    EXPECT_EQ(request.retryAfterSeconds, row.expected);
}

// The header may also hold a date, which is treated like a missing one. A negative number is
// refused, so -5 is not confused with the -1 that means unknown, and a number too large for 32
// bits ends at 2147483647 instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Headers, RetryAfter,
    testing::Values(
        RetryAfterCase{"Seconds", std::pair{"Retry-After", "30"}, 30},
        RetryAfterCase{"NameInAnyCase", std::pair{"retry-after", "5"}, 5},
        RetryAfterCase{"Absent", std::nullopt, -1},
        RetryAfterCase{"Date", std::pair{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}, -1},
        RetryAfterCase{"Negative", std::pair{"Retry-After", "-5"}, -1},
        RetryAfterCase{"Empty", std::pair{"Retry-After", ""}, -1},
        RetryAfterCase{"Huge", std::pair{"Retry-After", "99999999999999999999"}, 2147483647}),
    [](const testing::TestParamInfo<RetryAfterCase>& info) { return info.param.name; });

// The guard names the book and page a request belongs to; it is sent only while the session still
// shows them.
struct GuardCase {
    const char* name;
    std::int32_t guardBook;
    std::int32_t guardPage;
    RequestResult expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const GuardCase& row, std::ostream* out) {
    *out << row.name;
}

class StaleGuard : public ServerRequests, public testing::WithParamInterface<GuardCase> {};

TEST_P(StaleGuard, StopsRequestsOfAnotherPageBeforeSending) {
    // Set after SetUp, which resets both; the rows are measured against book 1, page 8.
    Session().currentBook = 1;
    Session().currentPage = 8;
    ServerRequest request;
    request.url = FormatGetPageUrl(GetParam().guardBook, GetParam().guardPage);
    request.guardBook = GetParam().guardBook;
    request.guardPage = GetParam().guardPage;
    EXPECT_EQ(SendServerRequest(&request), GetParam().expected);
    // Looks at the server as well as the code: a stale request must not have gone out at all, not
    // merely have its reply thrown away.
    EXPECT_EQ(server.Requests().size(), GetParam().expected == RequestOk ? 1u : 0u);
}

// The last row names book 5 while book 1 is open and is still sent, so NO_PAGE_GUARD in the page
// switches off the check of the book too.
INSTANTIATE_TEST_SUITE_P(Guards, StaleGuard,
                         testing::Values(GuardCase{"ThisPage", 1, 8, RequestOk},
                                         GuardCase{"PageMovedOn", 1, 7, RequestNotSent},
                                         GuardCase{"BookMovedOn", 2, 8, RequestNotSent},
                                         GuardCase{"NoGuard", 5, NO_PAGE_GUARD, RequestOk}),
                         [](const testing::TestParamInfo<GuardCase>& info) {
                             return info.param.name;
                         });

// An empty expected value means that the text must be refused.
struct HostCase {
    const char* name;
    const char* serverHost;
    std::optional<std::pair<const char*, int>> expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const HostCase& row, std::ostream* out) {
    *out << row.name;
}

class ServerHosts : public testing::TestWithParam<HostCase> {};

TEST_P(ServerHosts, ParseAsHostAndPort) {
    const auto parsed = HttpConnection::ParseServerHost(GetParam().serverHost);
    // Has to be an ASSERT: if only one side had a value, the lines below would read an empty
    // optional.
    ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->host, GetParam().expected->first);
        EXPECT_EQ(parsed->port, GetParam().expected->second);
    }
}

// Without a port the answer is 80, and valid ports run from 1 to 65535. A bracketed IPv6 address
// keeps its brackets in the host, so the colons inside are not taken for the port's. Paths, user
// names and blanks are refused because the text must be a host and nothing more.
INSTANTIATE_TEST_SUITE_P(
    Texts, ServerHosts,
    testing::Values(
        HostCase{"NameAlonePort80", "library.example", std::pair{"library.example", 80}},
        HostCase{"NameAndPort", "localhost:8080", std::pair{"localhost", 8080}},
        HostCase{"BracketedAddress", "[::1]:81", std::pair{"[::1]", 81}},
        HostCase{"Empty", "", std::nullopt}, HostCase{"PortZero", "h:0", std::nullopt},
        HostCase{"PortTooLarge", "h:65536", std::nullopt},
        HostCase{"EmptyPort", "h:", std::nullopt}, HostCase{"PathInside", "h/x", std::nullopt},
        HostCase{"UserInside", "user@h", std::nullopt}, HostCase{"Blank", "a host", std::nullopt}),
    [](const testing::TestParamInfo<HostCase>& info) { return info.param.name; });

// Uses no fixture because no server is involved. The bad name stays in the session afterwards,
// which does no harm to the fixture tests: their SetUp writes its own address before it connects.
TEST(ConnectToServer, FailsForAHostThatCannotStandInAUrlAndLeavesNothingOpen) {
    Session().serverHost = "bad host";
    EXPECT_EQ(ConnectToServer(), 1);
    EXPECT_FALSE(Session().connected);
    EXPECT_EQ(Session().sessionHandle.load(), nullptr);
    EXPECT_EQ(Session().connectionHandle.load(), nullptr);
}

} // namespace
