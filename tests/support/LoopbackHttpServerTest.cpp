/*
 * Checks that a gated reply reaches the client complete, with the gate at different points of a
 * plain or chunked reply. Each case queues one reply on a fresh server, sends a request over a raw
 * socket, opens the gate once the request is recorded, and only then reads the response.
 */
#include "LoopbackHttpServer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct HeldReplyCase {
    const char* name;
    bool chunked;
    std::optional<std::size_t> gateAfterBodyBytes;
};

class HeldReply : public testing::TestWithParam<HeldReplyCase> {};

// A held reply, once its gate opens, arrives whole wherever the gate held it.
TEST_P(HeldReply, ArrivesWholeOnceTheGateOpens) {
    const HeldReplyCase& row = GetParam();
    const std::string body = "The lamp was lit at dusk and put out at dawn.";
    LoopbackHttpServer server;
    auto gate = std::make_shared<ReplyGate>();
    ScriptedReply reply;
    reply.body = body;
    reply.chunked = row.chunked;
    // Smaller than the 45-byte body, so chunked cases need several chunks: a gate at 10 gives 7
    // and 3 before it, then five of 7.
    reply.chunkSize = 7;
    reply.gate = gate;
    reply.gateAfterBodyBytes = row.gateAfterBodyBytes;
    server.QueueReply(reply);

    asio::io_context context;
    tcp::socket socket(context);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.Port()));
    // The server closes after this reply, so a short body ends the read.
    const std::string request =
        "GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    // The reply has been picked by the time the request is recorded, so opening the gate now
    // releases this very reply.
    ASSERT_TRUE(server.WaitForRequests(1));
    gate->Open();

    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    boost::system::error_code error;
    http::read(socket, buffer, response, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response.body(), body);
}

// The last case's 1000 exceeds the body and is limited to its 45 bytes, so the gate holds only the
// end of the exchange; 0 sends the headers alone first.
INSTANTIATE_TEST_SUITE_P(
    Gates, HeldReply,
    testing::Values(HeldReplyCase{"BeforeAnythingIsSent", false, std::nullopt},
                    HeldReplyCase{"BeforeAnythingIsSentChunked", true, std::nullopt},
                    HeldReplyCase{"BeforeTheBody", false, 0},
                    HeldReplyCase{"InsideTheBody", false, 10},
                    HeldReplyCase{"InsideTheBodyChunked", true, 10},
                    HeldReplyCase{"AfterTheWholeBody", false, 1000}),
    [](const testing::TestParamInfo<HeldReplyCase>& info) { return std::string(info.param.name); });

} // namespace
