// Which address a request is counted under: behind a trusted proxy, the
// client the proxy names; from any other peer, the peer itself, whatever the
// request claims.
#include "server/http/HttpServer.h"
#include "server/http/RequestHandler.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace ulklibrary {
namespace {

// Answers with the address the login back-off would be handed.
class AddressEchoHandler : public RequestHandler {
public:
    Reply Handle(const Request&, std::string_view clientAddress) override {
        Reply reply;
        reply.body = std::string(clientAddress);
        return reply;
    }
    Work WorkOf(const Request&) const override { return Work::Quick; }
};

HttpServer::Options BehindLoopbackProxy(bool trusted) {
    HttpServer::Options options = test::LoopbackServerOptions();
    if (trusted)
        options.trustedProxies = {boost::asio::ip::make_address("127.0.0.1")};
    return options;
}

struct ForwardedCase {
    const char* name;
    std::string fields;      // header lines the request carries
    std::string whenTrusted; // the address counted when the peer is trusted
};

const ForwardedCase kForwardedCases[] = {
    {"NoHeader", "", "127.0.0.1"},
    {"OneAddress", "X-Forwarded-For: 10.1.2.3\r\n", "10.1.2.3"},
    // Only the entry the proxy appended counts; the rest is the client's say.
    {"SeveralAddresses", "X-Forwarded-For: 203.0.113.9, 10.1.2.3\r\n", "10.1.2.3"},
    {"SeveralFields", "X-Forwarded-For: 203.0.113.9\r\nx-forwarded-for: 10.1.2.3\r\n", "10.1.2.3"},
    {"MalformedWord", "X-Forwarded-For: unknown\r\n", "127.0.0.1"},
    {"MalformedWithPort", "X-Forwarded-For: 10.1.2.3:8080\r\n", "127.0.0.1"},
    {"MalformedEmptyLastEntry", "X-Forwarded-For: 10.1.2.3, \r\n", "127.0.0.1"},
    {"MalformedBracketedIpv6", "X-Forwarded-For: [2001:db8::1]\r\n", "127.0.0.1"},
    {"MalformedOversized", "X-Forwarded-For: " + std::string(4000, '1') + "\r\n", "127.0.0.1"},
    {"Ipv6InItsCanonicalSpelling", "X-Forwarded-For: 2001:DB8:0:0::1\r\n", "2001:db8::1"},
    {"Ipv4MappedIpv6AsIpv4", "X-Forwarded-For: ::ffff:10.1.2.3\r\n", "10.1.2.3"},
};

class ForwardedClientTest : public testing::TestWithParam<std::tuple<bool, ForwardedCase>> {};

TEST_P(ForwardedClientTest, NamesTheAddressTheBackoffCounts) {
    const auto& [trusted, row] = GetParam();
    AddressEchoHandler handler;
    HttpServer server(handler, BehindLoopbackProxy(trusted));
    server.Start();
    const std::string reply = test::SendRaw(
        server.Port(),
        "GET /ULKLibrary.dll?GetPage HTTP/1.1\r\nConnection: close\r\n" + row.fields + "\r\n");
    const std::string expected = trusted ? row.whenTrusted : "127.0.0.1";
    ASSERT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << reply;
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ForwardedClientTest,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kForwardedCases)),
                         [](const testing::TestParamInfo<std::tuple<bool, ForwardedCase>>& info) {
                             return std::string(std::get<0>(info.param) ? "Trusted" : "Untrusted") +
                                    std::get<1>(info.param).name;
                         });

// The status of a login that the trusted proxy forwards for client.
unsigned ConnectFrom(unsigned short port, const std::string& client, const std::string& name,
                     const std::string& password) {
    const std::string reply = test::SendRaw(
        port, "GET /ULKLibrary.dll?Connect?UserName=" + name + "&Password=" + password +
                  " HTTP/1.1\r\nConnection: close\r\nX-Forwarded-For: " + client + "\r\n\r\n");
    return reply.size() >= 12 ? static_cast<unsigned>(std::stoul(reply.substr(9, 3))) : 0;
}

TEST(ForwardedClient, FailuresFromOneClientDoNotHoldBackAnotherBehindTheSameProxy) {
    Accounts::Options accounts;
    const auto start = std::chrono::steady_clock::now();
    accounts.now = [start] { return start; }; // no waiting time ever runs out
    test::TestLibrary library(test::StoreKind::Sqlite, accounts, BehindLoopbackProxy(true));
    // Guesses at many names from one client, until its address is held back.
    bool heldBack = false;
    for (int guess = 0; guess < 40 && !heldBack; ++guess)
        heldBack = ConnectFrom(library.Port(), "10.0.0.1", "nobody" + std::to_string(guess),
                               "guess") == 429;
    ASSERT_TRUE(heldBack);
    EXPECT_EQ(ConnectFrom(library.Port(), "10.0.0.1", "bob", "bob+secret"), 429u);
    // Another reader behind the same proxy, never seen before, is checked.
    EXPECT_EQ(ConnectFrom(library.Port(), "10.0.0.2", "alice", "alice+secret"), 200u);
}

} // namespace
} // namespace ulklibrary
