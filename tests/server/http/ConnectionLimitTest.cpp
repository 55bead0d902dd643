// Clients that hold connections open cannot shut others out: one address
// holds only so many, at the cap the oldest idle connections make room, and
// the cap leaves room for the server's own descriptors below their limit.
#include "server/books/BookFolderReader.h"
#include "server/http/HttpServer.h"
#include "server/http/RequestHandler.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

namespace ulklibrary {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

class NameHandler : public RequestHandler {
public:
    Reply Handle(const Request& request, std::string_view) override {
        Reply reply;
        reply.body = std::string(CommandName(request.command));
        return reply;
    }
    Work WorkOf(const Request&) const override { return Work::Quick; }
};

// A client connection from a loopback address of its choice.
class Client {
public:
    Client(net::io_context& io, unsigned short port, const char* from = "127.0.0.1") : stream_(io) {
        stream_.socket().open(tcp::v4());
        stream_.socket().bind({net::ip::make_address(from), 0});
        stream_.socket().connect({net::ip::make_address("127.0.0.1"), port});
    }

    // The status of a GetPage on this connection, or 0 when the connection
    // was closed instead; a server that never answers fails after a long
    // bound rather than hanging the test.
    unsigned GetPage(net::io_context& io) {
        http::request<http::empty_body> request(http::verb::get,
                                                "/ULKLibrary.dll?GetPage?Book=1&Page=0", 11);
        request.set(http::field::host, "127.0.0.1");
        stream_.expires_after(std::chrono::seconds(30));
        beast::error_code error;
        http::response<http::string_body> response;
        http::async_write(stream_, request, [&](beast::error_code written, std::size_t) {
            error = written;
            if (!written)
                http::async_read(stream_, buffer_, response,
                                 [&](beast::error_code read, std::size_t) { error = read; });
        });
        io.restart();
        io.run();
        EXPECT_NE(error, beast::error::timeout) << "no answer and no close";
        return error ? 0 : response.result_int();
    }

    // True once the server has closed this connection without a request.
    bool ClosedByServer(net::io_context& io) {
        stream_.expires_after(std::chrono::seconds(30));
        beast::error_code error;
        char byte = 0;
        stream_.async_read_some(net::buffer(&byte, 1),
                                [&](beast::error_code read, std::size_t) { error = read; });
        io.restart();
        io.run();
        return error == net::error::eof || error == net::error::connection_reset;
    }

private:
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
};

// Count connections from one address, kept open.
std::vector<std::unique_ptr<Client>> OpenClients(net::io_context& io, unsigned short port,
                                                 unsigned long count,
                                                 const char* from = "127.0.0.1") {
    std::vector<std::unique_ptr<Client>> clients;
    for (unsigned long i = 0; i < count; ++i)
        clients.push_back(std::make_unique<Client>(io, port, from));
    return clients;
}

// The name handler behind a started in-process server.
struct NameServer {
    explicit NameServer(const HttpServer::Options& options) : server(handler, options) {
        server.Start();
    }
    NameHandler handler;
    HttpServer server;
};

TEST(ConnectionLimits, OneAddressHoldsOnlyItsShare) {
    HttpServer::Options options = test::LoopbackServerOptions();
    options.maxConnectionsPerAddress = 3;
    NameServer served(options);
    net::io_context io;
    const auto held = OpenClients(io, served.server.Port(), 3);
    Client oneTooMany(io, served.server.Port());
    EXPECT_EQ(oneTooMany.GetPage(io), 0u);
    Client elsewhere(io, served.server.Port(), "127.0.0.2");
    EXPECT_EQ(elsewhere.GetPage(io), 200u);
    EXPECT_EQ(held.front()->GetPage(io), 200u);
}

TEST(ConnectionLimits, AtTheCapTheOldestIdleConnectionMakesRoom) {
    HttpServer::Options options = test::LoopbackServerOptions();
    options.maxConnections = 4;
    NameServer served(options);
    net::io_context io;
    const auto idle = OpenClients(io, served.server.Port(), 4);
    Client newcomer(io, served.server.Port());
    EXPECT_EQ(newcomer.GetPage(io), 200u);
    EXPECT_TRUE(idle.front()->ClosedByServer(io));
    EXPECT_EQ(idle.back()->GetPage(io), 200u);
}

// The whole server under a limit it cannot raise: idle connections, twice
// the limit, once made it run out of descriptors, and from then on new
// readers waited in the listen queue; the warning at start counted only
// the connections.
TEST(ConnectionLimits, ANewReaderIsServedWhileIdleClientsHoldEveryDescriptor) {
    test::TemporaryFolder folder;
    const std::filesystem::path database = folder.Path() / "library.db";
    LibraryStore::Create(database);
    {
        LibraryStore store(database);
        std::vector<std::string> notes;
        store.AddBook(ReadBookFolder(test::FixturePath("small-book"), notes));
    }
    constexpr unsigned long kLimit = 400;
    const std::filesystem::path errors = folder.Path() / "errors.log";
    test::ServerProcess server(database, test::ServerProcess::DescriptorHardLimit{kLimit}, errors);
    net::io_context io;
    // From two addresses, each within its share.
    const auto idle = OpenClients(io, server.Port(), kLimit, "127.0.0.3");
    const auto more = OpenClients(io, server.Port(), kLimit, "127.0.0.4");
    Client newcomer(io, server.Port());
    EXPECT_EQ(newcomer.GetPage(io), 200u);
    EXPECT_TRUE(idle.front()->ClosedByServer(io));

    std::ifstream log(errors);
    std::stringstream text;
    text << log.rdbuf();
    std::smatch match;
    const std::string logged = text.str();
    ASSERT_TRUE(std::regex_search(logged, match,
                                  std::regex("holds (\\d+) itself.* takes (\\d+) connections")))
        << logged;
    const unsigned long own = std::stoul(match[1]);
    const unsigned long cap = std::stoul(match[2]);
    EXPECT_GE(own, 4u); // stdio and the listening socket at least
    EXPECT_LT(own + cap, kLimit);
}

} // namespace
} // namespace ulklibrary
