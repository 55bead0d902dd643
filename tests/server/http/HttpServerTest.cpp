// The HTTP layer on its own, with a handler of the test's: requests in flight
// when the server stops are still answered; idle connections are closed.
#include "server/http/HttpServer.h"

#include "server/common/Limits.h"
#include "server/http/RequestHandler.h"
#include "server/http/SendFileArena.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ulklibrary {
namespace {

// Answers every request with the command's name; Connect waits until the
// test lets it go, so the test knows a request is in flight.
class GatedHandler : public RequestHandler {
public:
    Reply Handle(const Request& request, std::string_view) override {
        if (request.command == Command::Connect) {
            entered_.count_down();
            release_.wait();
        }
        Reply reply;
        reply.body = std::string(CommandName(request.command));
        return reply;
    }
    Work WorkOf(const Request& request) const override {
        return request.command == Command::Connect ? Work::PasswordCheck : Work::Quick;
    }

    void WaitUntilEntered() { entered_.wait(); }
    void Release() { release_.count_down(); }

private:
    std::latch entered_{1};
    std::latch release_{1};
};

HttpServer::Options TestOptions() {
    return test::LoopbackServerOptions();
}

TEST(HttpServer, StopFinishesTheRequestInFlight) {
    GatedHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    auto answer = std::async(std::launch::async, [&] {
        return test::Send(server.Port(), "GET", "/ULKLibrary.dll?Connect");
    });
    handler.WaitUntilEntered();
    auto stopped = std::async(std::launch::async, [&] { server.Stop(); });
    handler.Release();
    const test::HttpAnswer reply = answer.get();
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, "Connect");
    stopped.get();
}

TEST(HttpServer, StopClosesIdleConnectionsAtOnce) {
    GatedHandler handler;
    HttpServer::Options options = TestOptions();
    options.shutdownGrace = std::chrono::seconds(600); // a hang would show as a timeout
    HttpServer server(handler, options);
    server.Start();
    namespace net = boost::asio;
    net::io_context io;
    net::ip::tcp::socket idle(io);
    idle.connect({net::ip::make_address("127.0.0.1"), server.Port()});
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetPage").body, "GetPage");
    server.Stop();
    char byte = 0;
    boost::system::error_code error;
    EXPECT_EQ(idle.read_some(net::buffer(&byte, 1), error), 0u);
    EXPECT_EQ(error, net::error::eof);
}

// Hostile requests: each is answered (or its connection closed) and the
// server goes on serving. Fields of 64 KiB once threw out of the parser and
// ended the process.
struct HostileCase {
    const char* name;
    std::string bytes;
    const char* statusLine; // how the answer starts
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileRequestTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileRequestTest, IsRefusedAndTheServerGoesOn) {
    GatedHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    const std::string answer = test::SendRaw(server.Port(), GetParam().bytes);
    EXPECT_EQ(answer.substr(0, std::string_view(GetParam().statusLine).size()),
              GetParam().statusLine)
        << answer.substr(0, 200);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetPage").body, "GetPage");
}

std::string AllEscaped() {
    std::string escaped;
    for (std::size_t i = 0; i < limits::kMaxTextBytes; ++i)
        escaped += "%20";
    return escaped;
}

const std::string kLong(70000, 'a'); // beyond the 16-bit field lengths of Beast's own container

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRequestTest,
    testing::Values(
        HostileCase{"LongCookieOnAPathElsewhere",
                    "GET /elsewhere HTTP/1.1\r\nCookie: " + kLong + "\r\n\r\n", "HTTP/1.1 431"},
        HostileCase{"LongFieldName",
                    "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n" + kLong + ": x\r\n\r\n",
                    "HTTP/1.1 431"},
        HostileCase{"LongTrailerField",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nTransfer-Encoding: "
                    "chunked\r\n\r\n0\r\nT: " +
                        kLong + "\r\n\r\n",
                    "HTTP/1.1 431"},
        HostileCase{"UnendingTrailer",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nTransfer-Encoding: "
                    "chunked\r\n\r\n0\r\nT: " +
                        std::string(limits::kMaxHeaderBytes * 2, 't'),
                    "HTTP/1.1 431"},
        HostileCase{"LongChunkExtension",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: 1,a\r\nTransfer-Encoding: "
                    "chunked\r\n\r\nd;" +
                        kLong + "\r\n\r\nNote Data\r\n\r\n0\r\n\r\n",
                    "HTTP/1.1 431"},
        HostileCase{"ChunkSizeOfManyDigits",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: 1,a\r\nTransfer-Encoding: "
                    "chunked\r\n\r\n" +
                        std::string(70000, '0') + "d\r\n\r\nNote Data\r\n\r\n0\r\n\r\n",
                    "HTTP/1.1 431"},
        HostileCase{"HeaderBlockOverTheCap",
                    "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\nX-Text: " +
                        std::string(limits::kMaxHeaderBytes, 'a') + "\r\n\r\n",
                    "HTTP/1.1 431"},
        // The largest note, every byte escaped, is no attack: it fits.
        HostileCase{"LargestNoteAllEscaped",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: " +
                        std::to_string(limits::kMaxTextBytes) + "," + AllEscaped() +
                        "\r\nContent-Length: 13\r\n\r\n\r\nNote Data\r\n",
                    "HTTP/1.1 200"},
        // A body in a coding nobody reads was once taken as an empty body.
        HostileCase{"GzipBody",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: 1,a\r\nTransfer-Encoding: "
                    "gzip\r\n\r\n\x1f\x8b\x08\x00",
                    "HTTP/1.1 400"},
        HostileCase{"GzipThenChunkedBody",
                    "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: 1,a\r\nTransfer-Encoding: "
                    "gzip, chunked\r\n\r\n4\r\n\x1f\x8b\x08\x00\r\n0\r\n\r\n",
                    "HTTP/1.1 501"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A kept-alive connection that once sent a large request keeps no large
// buffer while it waits for the next one.
TEST(HttpServer, IdleConnectionsGiveTheirLargeBuffersBack) {
    GatedHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    namespace net = boost::asio;
    namespace http = boost::beast::http;
    net::io_context io;
    constexpr std::size_t kConnections = 20;
    const std::string large = "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nX-Text: " +
                              std::to_string(limits::kMaxTextBytes) + "," + AllEscaped() +
                              "\r\nContent-Length: 13\r\n\r\n\r\nNote Data\r\n";
    const std::string small = "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n";
    std::vector<net::ip::tcp::socket> connections;
    for (std::size_t i = 0; i < kConnections; ++i) {
        net::ip::tcp::socket& socket = connections.emplace_back(io);
        socket.connect({net::ip::make_address("127.0.0.1"), server.Port()});
        boost::beast::flat_buffer buffer;
        for (const std::string* request : {&large, &small}) {
            net::write(socket, net::buffer(*request));
            http::response<http::string_body> response;
            http::read(socket, buffer, response);
            ASSERT_EQ(response.result_int(), 200u);
        }
    }
    // The small request was read after the large one was answered, so each
    // buffer shows what it kept; 4 KiB each is far below the large request.
    EXPECT_LE(server.BufferedBytes(), kConnections * 4096);
}

// A refused request keeps nothing it made the server hold while its
// connection drains: 4,000 connections answered 431 once held about 1 GB for
// the drain's 5 s.
TEST(HttpServer, RefusedConnectionsGiveTheirBuffersBackWhileTheyDrain) {
    GatedHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    namespace net = boost::asio;
    net::io_context io;
    constexpr std::size_t kConnections = 8;
    const std::string oversized = "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\nX-Text: " +
                                  std::string(limits::kMaxHeaderBytes, 'a') + "\r\n\r\n";
    std::vector<net::ip::tcp::socket> connections;
    for (std::size_t i = 0; i < kConnections; ++i) {
        net::ip::tcp::socket& socket = connections.emplace_back(io);
        socket.connect({net::ip::make_address("127.0.0.1"), server.Port()});
        net::write(socket, net::buffer(oversized));
        // The answer, then the end of the server's sending: the server
        // drains the connection now, which this side keeps open.
        std::string answer;
        boost::system::error_code error;
        char chunk[512];
        while (!error)
            answer.append(chunk, socket.read_some(net::buffer(chunk), error));
        ASSERT_EQ(error, net::error::eof);
        ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 431");
    }
    EXPECT_LE(server.BufferedBytes(), kConnections * 4096);
}

// Connect stands for a login whose password check takes long: it holds its
// thread until the test opens the gate. Find is a search, on the workers.
class PasswordGateHandler : public RequestHandler {
public:
    Reply Handle(const Request& request, std::string_view) override {
        if (request.command == Command::Connect) {
            std::unique_lock lock(mutex_);
            ++entered_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        Reply reply;
        reply.body = std::string(CommandName(request.command));
        return reply;
    }
    Work WorkOf(const Request& request) const override {
        return request.command == Command::Connect ? Work::PasswordCheck
               : request.command == Command::Find  ? Work::Blocking
                                                   : Work::Quick;
    }

    // False if fewer than count checks were running within a generous bound.
    bool WaitUntilEntered(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_ >= count; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// Runs Connect on fresh connections, each on a thread of its own.
std::vector<std::future<unsigned>> SendConnects(unsigned short port, int count) {
    std::vector<std::future<unsigned>> answers;
    for (int i = 0; i < count; ++i)
        answers.push_back(std::async(std::launch::async, [port] {
            return test::Send(port, "GET", "/ULKLibrary.dll?Connect").status;
        }));
    return answers;
}

TEST(HttpServer, FindIsAnsweredWhileEveryPasswordThreadIsBusy) {
    PasswordGateHandler handler;
    HttpServer::Options options = TestOptions();
    options.passwordThreads = 2;
    HttpServer server(handler, options);
    server.Start();
    std::vector<std::future<unsigned>> logins = SendConnects(server.Port(), 8);
    ASSERT_TRUE(handler.WaitUntilEntered(2));
    auto find = std::async(std::launch::async, [&] {
        return test::Send(server.Port(), "GET", "/ULKLibrary.dll?Find");
    });
    // Behind the logins, Find would wait until the gate opens; a generous
    // bound keeps the test from hanging when it does.
    const bool answered = find.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    handler.Open();
    EXPECT_TRUE(answered) << "Find waited behind the password checks";
    EXPECT_EQ(find.get().body, "Find");
    for (auto& login : logins)
        EXPECT_EQ(login.get(), 200u);
}

TEST(HttpServer, PasswordChecksBeyondTheQueueAreRefusedAtOnce) {
    PasswordGateHandler handler;
    HttpServer::Options options = TestOptions();
    options.passwordThreads = 1;
    options.maxQueuedPasswordChecks = 2;
    HttpServer server(handler, options);
    server.Start();
    std::vector<std::future<unsigned>> logins = SendConnects(server.Port(), 1);
    ASSERT_TRUE(handler.WaitUntilEntered(1));
    // Of three more, two wait in the queue and one is refused without waiting.
    std::vector<std::future<unsigned>> more = SendConnects(server.Port(), 3);
    bool refused = false;
    for (int round = 0; round < 600 && !refused; ++round)
        for (auto& login : more)
            if (login.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
                refused = true;
    handler.Open();
    std::vector<unsigned> statuses;
    for (auto* group : {&logins, &more})
        for (auto& login : *group)
            statuses.push_back(login.get());
    std::sort(statuses.begin(), statuses.end());
    EXPECT_TRUE(refused);
    EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 200, 503}));
}

// Throws for GetPage, on a network thread, and for Find, on a worker;
// GetIndexWord throws something that is not a std::exception.
class ThrowingHandler : public RequestHandler {
public:
    Reply Handle(const Request& request, std::string_view) override {
        if (request.command == Command::GetPage || request.command == Command::Find)
            throw std::runtime_error("broken");
        if (request.command == Command::GetIndexWord)
            throw 42;
        Reply reply;
        reply.body = "fine";
        return reply;
    }
    Work WorkOf(const Request& request) const override {
        return request.command == Command::Find ? Work::Blocking : Work::Quick;
    }
};

TEST(HttpServer, AHandlerThatThrowsAnswers500AndTheServerGoesOn) {
    ThrowingHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetPage").status, 500u);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?Find").status, 500u);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetIndexWord").status, 500u);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetContents").body, "fine");
}

// A bitmap long enough to be sent from an in-memory file.
std::string LongBitmap(std::size_t size) {
    std::string bytes = "BM";
    for (std::size_t i = 2; i < size; ++i)
        bytes += static_cast<char>(i * 7 + i / 1000);
    return bytes;
}

const std::string kFileBitmap = LongBitmap(40'000);

// Answers by command: text, a kept bitmap in memory and in a file, and a
// status of the test's choosing, so that the bytes of each kind of reply can
// be compared whole.
class ReplyKindsHandler : public RequestHandler {
public:
    ReplyKindsHandler() {
        filler_ = arena_.Keep(LongBitmap(30'000)); // so the bitmap lies within its file
        inFile_ = arena_.Keep(kFileBitmap);
    }

    Reply Handle(const Request& request, std::string_view) override {
        Reply reply;
        switch (request.command) {
        case Command::GetSmallPicture:
            reply.kept = KeptBytes::Of(std::string("BM\0\1", 4));
            reply.bitmap = true;
            break;
        case Command::GetLargePicture:
            reply.kept = inFile_;
            reply.bitmap = true;
            break;
        case Command::GetContents:
            reply.status = 404;
            reply.body = "Not Found\r\n";
            break;
        default: // the server's own UTF-8
            reply.body = "<P>page\xC3\xA9</P>\r\n";
            break;
        }
        return reply;
    }
    Work WorkOf(const Request&) const override { return Work::Quick; }

private:
    SendFileArena arena_;
    KeptBytes filler_;
    KeptBytes inFile_;
};

struct ReplyBytesCase {
    const char* name;
    std::string request;
    std::string reply; // every byte the server sends back
};

void PrintTo(const ReplyBytesCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplyBytesTest : public testing::TestWithParam<ReplyBytesCase> {};

// The reader parses these replies as they are: status line, header order and
// the framing of a connection that stays open or closes; a client that does
// not ask for UTF-8 gets the code page's bytes under today's head.
TEST_P(ReplyBytesTest, AreSentExactly) {
    ReplyKindsHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    EXPECT_EQ(test::SendRaw(server.Port(), GetParam().request), GetParam().reply);
}

const std::string kTextHead =
    "Server: ulklibrary\r\nContent-Type: text/plain; charset=windows-1252\r\n";
const std::string kPageReply =
    "HTTP/1.1 200 OK\r\n" + kTextHead + "Content-Length: 14\r\n\r\n<P>page\xE9</P>\r\n";
const std::string kUtf8Head =
    "Server: ulklibrary\r\nContent-Type: text/plain; charset=utf-8\r\nVary: Accept-Charset\r\n";
const std::string kUtf8PageReply =
    "HTTP/1.1 200 OK\r\n" + kUtf8Head + "Content-Length: 15\r\n\r\n<P>page\xC3\xA9</P>\r\n";
const std::string kAskUtf8 = "Accept-Charset: iso-8859-1;q=0.5, UTF-8\r\n";
const std::string kBitmapHead =
    "HTTP/1.1 200 OK\r\nServer: ulklibrary\r\nContent-Type: image/bmp\r\n";
const std::string kFileBitmapReply = kBitmapHead + "Content-Length: 40000\r\n\r\n" + kFileBitmap;

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyBytesTest,
    testing::Values(
        ReplyBytesCase{"TextKeptOpen", "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n", kPageReply},
        ReplyBytesCase{"TwoInARowOnOneConnection",
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n"
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n",
                       kPageReply + kPageReply},
        ReplyBytesCase{"ClosedWhenTheClientAsks",
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\nConnection: close\r\n\r\n",
                       "HTTP/1.1 200 OK\r\n" + kTextHead +
                           "Connection: close\r\nContent-Length: 14\r\n\r\n<P>page\xE9</P>\r\n"},
        ReplyBytesCase{"ClosedForAnHttp10Client", "GET /ULKLibrary.dll?GetPage HTTP/1.0\r\n\r\n",
                       "HTTP/1.1 200 OK\r\n" + kTextHead +
                           "Connection: close\r\nContent-Length: 14\r\n\r\n<P>page\xE9</P>\r\n"},
        ReplyBytesCase{"Bitmap", "GET /ULKLibrary.dll?GetSmallPicture HTTP/1.1\r\n\r\n",
                       "HTTP/1.1 200 OK\r\nServer: ulklibrary\r\nContent-Type: image/bmp\r\n"
                       "Content-Length: 4\r\n\r\n" +
                           std::string("BM\0\1", 4)},
        ReplyBytesCase{"BitmapFromAFile", "GET /ULKLibrary.dll?GetLargePicture HTTP/1.1\r\n\r\n",
                       kFileBitmapReply},
        ReplyBytesCase{"FileAndTextRepliesInARow",
                       "GET /ULKLibrary.dll?GetLargePicture HTTP/1.1\r\n\r\n"
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n"
                       "GET /ULKLibrary.dll?GetLargePicture HTTP/1.1\r\n\r\n",
                       kFileBitmapReply + kPageReply + kFileBitmapReply},
        ReplyBytesCase{"BitmapFromAFileThenClosed",
                       "GET /ULKLibrary.dll?GetLargePicture HTTP/1.1\r\nConnection: close\r\n\r\n"
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n",
                       kBitmapHead + "Connection: close\r\nContent-Length: 40000\r\n\r\n" +
                           kFileBitmap},
        ReplyBytesCase{"NotFoundFromTheHandler", "GET /ULKLibrary.dll?GetContents HTTP/1.1\r\n\r\n",
                       "HTTP/1.1 404 Not Found\r\n" + kTextHead +
                           "Content-Length: 11\r\n\r\nNot Found\r\n"},
        ReplyBytesCase{"WrongMethodNamesTheRightOne",
                       "POST /ULKLibrary.dll?GetPage HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                       "HTTP/1.1 405 Method Not Allowed\r\nServer: ulklibrary\r\nAllow: GET\r\n" +
                           kTextHead.substr(20) +
                           "Content-Length: 20\r\n\r\nMethod Not Allowed\r\n"},
        ReplyBytesCase{"NoSuchPath", "GET /elsewhere HTTP/1.1\r\n\r\n",
                       "HTTP/1.1 404 Not Found\r\n" + kTextHead +
                           "Content-Length: 11\r\n\r\nNot Found\r\n"},
        ReplyBytesCase{"Utf8WhenAsked",
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n" + kAskUtf8 + "\r\n",
                       kUtf8PageReply},
        ReplyBytesCase{"Utf8ForTheRequestThatAsksOnly",
                       "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n" + kAskUtf8 +
                           "\r\nGET /ULKLibrary.dll?GetPage HTTP/1.1\r\n"
                           "Accept-Charset: *, utf-8;q=0\r\n\r\n",
                       kUtf8PageReply + kPageReply},
        ReplyBytesCase{"BitmapVariesNotWhenUtf8IsAsked",
                       "GET /ULKLibrary.dll?GetSmallPicture HTTP/1.1\r\n" + kAskUtf8 + "\r\n",
                       "HTTP/1.1 200 OK\r\nServer: ulklibrary\r\nContent-Type: image/bmp\r\n"
                       "Content-Length: 4\r\n\r\n" +
                           std::string("BM\0\1", 4)},
        ReplyBytesCase{
            "NoSuchPathInUtf8WhenAsked", "GET /elsewhere HTTP/1.1\r\n" + kAskUtf8 + "\r\n",
            "HTTP/1.1 404 Not Found\r\n" + kUtf8Head + "Content-Length: 11\r\n\r\nNot Found\r\n"}),
    [](const testing::TestParamInfo<ReplyBytesCase>& info) { return info.param.name; });

// Far more than the socket takes at once, so most of it goes out after
// waits for the client, and the reply must still be whole and in order.
class LongFileBodyHandler : public RequestHandler {
public:
    explicit LongFileBodyHandler(std::string bytes) : kept_(arena_.Keep(std::move(bytes))) {}
    Reply Handle(const Request&, std::string_view) override {
        Reply reply;
        reply.kept = kept_;
        reply.bitmap = true;
        return reply;
    }
    Work WorkOf(const Request&) const override { return Work::Quick; }
    bool InFile() const { return kept_.file >= 0; }

private:
    SendFileArena arena_;
    KeptBytes kept_;
};

TEST(HttpServer, ALongBodyFromAFileArrivesWholeAndInOrder) {
    const std::string bitmap = LongBitmap(32 * 1024 * 1024 + 5);
    LongFileBodyHandler handler(bitmap);
    ASSERT_TRUE(handler.InFile());
    HttpServer server(handler, TestOptions());
    server.Start();
    const std::string request = "GET /ULKLibrary.dll?GetLargePicture HTTP/1.1\r\n\r\n";
    const std::string reply = kBitmapHead + "Content-Length: 33554437\r\n\r\n" + bitmap;
    const std::string received = test::SendRaw(server.Port(), request + request);
    ASSERT_EQ(received.size(), 2 * reply.size());
    EXPECT_TRUE(received == reply + reply); // not printed: 64 MiB
}

TEST(HttpServer, ChoosesAFreePortWhenAskedForZero) {
    GatedHandler handler;
    HttpServer first(handler, TestOptions());
    HttpServer second(handler, TestOptions());
    EXPECT_NE(first.Port(), 0);
    EXPECT_NE(first.Port(), second.Port());
}

} // namespace
} // namespace ulklibrary
