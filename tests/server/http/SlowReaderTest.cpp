// A reader that stops reading its reply cannot hold the connection, the
// reply and the kernel's send buffer for as long as it likes: a reply must
// reach it at a minimum pace, or the connection is reset. One connection
// reading a byte every 5 s was still open after 180 s.
#include "server/http/HttpServer.h"
#include "server/http/RequestHandler.h"
#include "server/http/SendFileArena.h"
#include "server/http/SendProgress.h"
#include "tests/server/support/TestLibrary.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// One look at a reply's progress: when, what the reader has taken in all,
// what it has not taken yet, and what the rule says.
struct Look {
    std::chrono::milliseconds at;
    std::uint64_t taken;
    std::uint64_t left;
    SendProgress::Verdict verdict;
};

struct ProgressCase {
    const char* label;
    std::vector<std::pair<std::chrono::milliseconds, std::uint64_t>> begins; // when, taken then
    std::vector<Look> looks;
};

void PrintTo(const ProgressCase& row, std::ostream* out) {
    *out << row.label;
}

class SendProgressRule : public testing::TestWithParam<ProgressCase> {};

// At least 1000 bytes in each window of 10 s, or all that is left.
TEST_P(SendProgressRule, JudgesEachWindow) {
    SendProgress progress(1000, 10s);
    const auto start = SendProgress::Clock::time_point{} + 1h;
    auto begins = GetParam().begins.begin();
    for (const Look& look : GetParam().looks) {
        for (; begins != GetParam().begins.end() && begins->first <= look.at; ++begins)
            progress.Begin(begins->second, start + begins->first);
        EXPECT_EQ(progress.Check(look.taken, look.left, start + look.at), look.verdict)
            << "at " << look.at.count() << " ms";
    }
}

using V = SendProgress::Verdict;

INSTANTIATE_TEST_SUITE_P(
    Table, SendProgressRule,
    testing::Values(
        ProgressCase{"AllTakenEndsTheWatch", {{0ms, 0}}, {{1s, 500, 0, V::AllTaken}}},
        ProgressCase{"ALookBeforeTheWindowEndsWaits", {{0ms, 0}}, {{5s, 0, 100, V::KeepWatching}}},
        ProgressCase{"EnoughInEachWindow",
                     {{0ms, 0}},
                     {{10s, 1000, 50, V::KeepWatching}, {20s, 2000, 50, V::KeepWatching}}},
        ProgressCase{"TooLittleInAWindow", {{0ms, 0}}, {{10s, 999, 1, V::TooSlow}}},
        ProgressCase{"TooLittleInTheSecondWindow",
                     {{0ms, 0}},
                     {{10s, 5000, 50, V::KeepWatching}, {20s, 5999, 50, V::TooSlow}}},
        ProgressCase{"CountedFromWhatWasTakenBefore", {{0ms, 700}}, {{10s, 1699, 5, V::TooSlow}}},
        ProgressCase{
            "LessLeftThanTheMinimumMustAllBeTaken", {{0ms, 0}}, {{10s, 200, 300, V::TooSlow}}},
        ProgressCase{"ANewReplyHasAWindowOfItsOwn",
                     {{0ms, 0}, {9s, 5000}},
                     {{10s, 5000, 100, V::KeepWatching}, {19s, 6000, 100, V::KeepWatching}}},
        ProgressCase{"AfterAllWasTakenNothingIsWatched",
                     {{0ms, 0}},
                     {{1s, 10, 0, V::AllTaken}, {30s, 10, 5, V::AllTaken}}}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.label); });

// GetPage answers a long text; GetLargePicture a long bitmap from an
// in-memory file, as kept pictures are sent.
class LongReplyHandler : public RequestHandler {
public:
    explicit LongReplyHandler(std::size_t size) : text_(size, 't') {
        picture_ = arena_.Keep("BM" + std::string(size - 2, 'p'));
    }
    Reply Handle(const Request& request, std::string_view) override {
        Reply reply;
        if (request.command == Command::GetLargePicture) {
            reply.kept = picture_;
            reply.bitmap = true;
        } else {
            reply.body = text_;
        }
        return reply;
    }
    Work WorkOf(const Request&) const override { return Work::Quick; }
    bool PictureInAFile() const { return picture_.file >= 0; }

private:
    std::string text_;
    SendFileArena arena_;
    KeptBytes picture_;
};

struct SlowReaderCase {
    const char* label;
    std::size_t replyBytes;
    std::string request;
};

void PrintTo(const SlowReaderCase& row, std::ostream* out) {
    *out << row.label;
}

class SlowReader : public testing::TestWithParam<SlowReaderCase> {};

// The client asks, then reads nothing; the server must reset it. A server
// that never does fails after a generous bound instead of hanging.
TEST_P(SlowReader, IsResetOnceAWindowPassesWithTooLittleRead) {
    LongReplyHandler handler(GetParam().replyBytes);
    ASSERT_TRUE(handler.PictureInAFile());
    HttpServer::Options options = test::LoopbackServerOptions();
    options.sendWindow = 200ms;
    HttpServer server(handler, options);
    server.Start();
    net::io_context io;
    tcp::socket client(io);
    client.open(tcp::v4());
    client.set_option(net::socket_base::receive_buffer_size(4096)); // stalls the sender soon
    client.connect({net::ip::make_address("127.0.0.1"), server.Port()});
    net::write(client, net::buffer(GetParam().request));
    pollfd watched{client.native_handle(), POLLRDHUP, 0};
    ASSERT_EQ(poll(&watched, 1, 30'000), 1) << "still open";
    EXPECT_NE(watched.revents & (POLLERR | POLLHUP), 0) << "closed, but not reset";
}

const char* const kKeptOpen = "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SlowReader,
    testing::Values(SlowReaderCase{"StopsInTheMiddleOfALongReply", 16 << 20, kKeptOpen},
                    SlowReaderCase{"StopsInTheMiddleOfABitmapFromAFile", 16 << 20,
                                   "GET /ULKLibrary.dll?GetLargePicture HTTP/1.1\r\n\r\n"},
                    // The socket has taken all of it; the kernel still holds most.
                    SlowReaderCase{"StopsOnceTheReplyIsHandedOver", 96 << 10, kKeptOpen},
                    SlowReaderCase{
                        "StopsOnceTheReplyIsHandedOverAndTheConnectionClosing", 96 << 10,
                        "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\nConnection: close\r\n\r\n"}),
    [](const testing::TestParamInfo<SlowReaderCase>& info) {
        return std::string(info.param.label);
    });

} // namespace
} // namespace ulklibrary
