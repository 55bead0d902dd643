// The HTTP layer on its own, with a handler of the test's: requests in flight
// when the server stops are still answered; idle connections are closed.
#include "HttpServer.h"

#include "RequestHandler.h"
#include "TestHttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>
#include <thread>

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
    bool MayBlock(const Request& request) const override {
        return request.command == Command::Connect;
    }

    void WaitUntilEntered() { entered_.wait(); }
    void Release() { release_.count_down(); }

private:
    std::latch entered_{1};
    std::latch release_{1};
};

HttpServer::Options TestOptions() {
    HttpServer::Options options;
    options.port = 0;
    options.threads = 2;
    options.accessLog = false;
    return options;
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

// Throws for GetPage, on a network thread, and for Find, on a worker.
class ThrowingHandler : public RequestHandler {
public:
    Reply Handle(const Request& request, std::string_view) override {
        if (request.command == Command::GetPage || request.command == Command::Find)
            throw std::runtime_error("broken");
        Reply reply;
        reply.body = "fine";
        return reply;
    }
    bool MayBlock(const Request& request) const override {
        return request.command == Command::Find;
    }
};

TEST(HttpServer, AHandlerThatThrowsAnswers500AndTheServerGoesOn) {
    ThrowingHandler handler;
    HttpServer server(handler, TestOptions());
    server.Start();
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetPage").status, 500u);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?Find").status, 500u);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetContents").body, "fine");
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
