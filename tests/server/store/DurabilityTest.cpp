// Runs `ulklibrary serve` as a child process, streams writes at it, kills it
// with SIGKILL while a write is in flight, and checks that every write it
// acknowledged is in the library afterwards.
#include "server/accounts/Accounts.h"
#include "server/books/BookFolderReader.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <algorithm>
#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

fs::path MakeLibrary(const fs::path& folder) {
    const fs::path database = folder / "library.db";
    LibraryStore::Create(database);
    LibraryStore store(database);
    std::vector<std::string> notes;
    store.AddBook(ReadBookFolder(test::FixturePath("small-book"), notes));
    store.AddUser("alice", HashPassword("alice secret"));
    return database;
}

std::string HighlightTarget(int page) {
    return "/ULKLibrary.dll?SetHighlightedText?UserName=alice&Password=alice+secret&Book=1&Page=" +
           std::to_string(page);
}

std::string Records(int write) {
    return std::to_string(write) + ",100000,@@\r\n";
}

TEST(Durability, NoAcknowledgedWriteIsLostWhenTheServerIsKilled) {
    test::TemporaryFolder folder;
    const fs::path database = MakeLibrary(folder.Path());
    constexpr int kPages = 5;
    constexpr int kAcknowledged = 120;
    std::array<int, kPages> lastAcknowledged{};
    lastAcknowledged.fill(-1);
    int inFlight = -1;
    {
        test::ServerProcess server(database);
        for (int write = 0; write < kAcknowledged; ++write) {
            const test::HttpAnswer answer =
                test::Send(server.Port(), "POST", HighlightTarget(write % kPages),
                           test::XTextHeader(Records(write)));
            ASSERT_EQ(answer.status, 200u);
            lastAcknowledged[write % kPages] = write;
        }
        // One more write on its way when the server dies: it may or may not
        // have been stored, but nothing acknowledged before it may be lost.
        inFlight = kAcknowledged;
        namespace net = boost::asio;
        net::io_context io;
        net::ip::tcp::socket socket(io);
        socket.connect({net::ip::make_address("127.0.0.1"), server.Port()});
        const std::string text = Records(inFlight);
        const std::string request = "POST " + HighlightTarget(inFlight % kPages) +
                                    " HTTP/1.1\r\nHost: x\r\nX-Text: " + test::XTextHeader(text) +
                                    "\r\nContent-Length: 13\r\n\r\n\r\nNote Data\r\n";
        net::write(socket, net::buffer(request));
        EXPECT_EQ(server.Signal(SIGKILL), 128 + SIGKILL);
    }

    LibraryStore reopened(database);
    const std::int64_t alice = reopened.FindUser("alice")->id;
    for (int page = 0; page < kPages; ++page) {
        const std::string stored = reopened.Highlights(alice, 1, page) + "\r\n";
        const std::string expected = Records(lastAcknowledged[page]);
        if (page == inFlight % kPages)
            EXPECT_TRUE(stored == expected || stored == Records(inFlight)) << stored;
        else
            EXPECT_EQ(stored, expected);
    }
}

// Writers that send at once have their writes committed together; a kill
// in the middle of such a commit may lose only the writes not yet answered.
TEST(Durability, NoAcknowledgedWriteOfConcurrentWritersIsLost) {
    test::TemporaryFolder folder;
    const fs::path database = MakeLibrary(folder.Path());
    constexpr int kWriters = 5; // one page each
    constexpr int kAcknowledgedEach = 15;
    std::array<int, kWriters> lastAcknowledged{};
    lastAcknowledged.fill(-1);
    std::mutex mutex; // guards lastAcknowledged
    std::condition_variable acknowledged;
    {
        test::ServerProcess server(database);
        std::vector<std::thread> writers;
        for (int page = 0; page < kWriters; ++page) {
            writers.emplace_back([&, page] {
                // Writes until the server is gone; each carries its number.
                for (int write = page; write < 1000000; write += kWriters) {
                    test::HttpAnswer answer;
                    try {
                        answer = test::Send(server.Port(), "POST", HighlightTarget(page),
                                            test::XTextHeader(Records(write)));
                    } catch (const std::exception&) {
                        return;
                    }
                    if (answer.status != 200)
                        return;
                    std::lock_guard lock(mutex);
                    lastAcknowledged[page] = write;
                    acknowledged.notify_all();
                }
            });
        }
        {
            std::unique_lock lock(mutex);
            const bool enough = acknowledged.wait_for(lock, std::chrono::seconds(120), [&] {
                return std::all_of(lastAcknowledged.begin(), lastAcknowledged.end(),
                                   [](int write) { return write >= kWriters * kAcknowledgedEach; });
            });
            EXPECT_TRUE(enough);
        }
        EXPECT_EQ(server.Signal(SIGKILL), 128 + SIGKILL);
        for (std::thread& writer : writers)
            writer.join();
    }

    LibraryStore reopened(database);
    const std::int64_t alice = reopened.FindUser("alice")->id;
    for (int page = 0; page < kWriters; ++page) {
        const std::string stored = reopened.Highlights(alice, 1, page) + "\r\n";
        // The last answered write, or the one that was on its way.
        const int last = lastAcknowledged[page];
        EXPECT_TRUE(stored == Records(last) || stored == Records(last + kWriters))
            << "page " << page << ": " << stored << " after " << last;
    }
}

TEST(Durability, TerminationStopsTheServerCleanly) {
    test::TemporaryFolder folder;
    const fs::path database = MakeLibrary(folder.Path());
    test::ServerProcess server(database);
    EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?GetPage?Book=1&Page=0").status,
              200u);
    EXPECT_EQ(server.Signal(SIGTERM), 0);
}

TEST(Durability, AnAccessLogNobodyReadsDoesNotStopTheServer) {
    test::TemporaryFolder folder;
    const fs::path database = MakeLibrary(folder.Path());
    test::ServerProcess server(database, test::ServerProcess::StderrToClosedPipe{});
    for (int page = 0; page < 2; ++page)
        EXPECT_EQ(test::Send(server.Port(), "GET",
                             "/ULKLibrary.dll?GetPage?Book=1&Page=" + std::to_string(page))
                      .status,
                  200u);
    // Stopping writes the last log lines into the pipe without a reader.
    EXPECT_EQ(server.Signal(SIGTERM), 0);
}

// Each kept-alive reader holds a descriptor; the server must not stop
// accepting at a shell's soft limit, far below its own connection cap.
TEST(Durability, ServesMoreReadersThanTheDescriptorSoftLimit) {
    test::TemporaryFolder folder;
    const fs::path database = MakeLibrary(folder.Path());
    constexpr unsigned long kSoftLimit = 128;
    test::ServerProcess server(database, test::ServerProcess::DescriptorSoftLimit{kSoftLimit});
    namespace net = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    net::io_context io;
    std::vector<std::unique_ptr<beast::tcp_stream>> readers;
    for (unsigned long i = 0; i < 2 * kSoftLimit; ++i) {
        readers.push_back(std::make_unique<beast::tcp_stream>(io));
        readers.back()->connect({net::ip::make_address("127.0.0.1"), server.Port()});
    }
    // All stay open; each asks for a page in turn. A connection the server
    // never accepted would wait for its answer until the timeout.
    int answered = 0;
    for (const auto& reader : readers) {
        http::request<http::empty_body> request(http::verb::get,
                                                "/ULKLibrary.dll?GetPage?Book=1&Page=0", 11);
        request.set(http::field::host, "127.0.0.1");
        // Asynchronous, because only those heed the stream's timeout.
        reader->expires_after(std::chrono::seconds(20));
        beast::error_code error;
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::async_write(*reader, request, [&](beast::error_code written, std::size_t) {
            error = written;
            if (!written)
                http::async_read(*reader, buffer, response,
                                 [&](beast::error_code read, std::size_t) { error = read; });
        });
        io.restart();
        io.run();
        if (!error && response.result_int() == 200)
            ++answered;
        else
            break;
    }
    EXPECT_EQ(answered, static_cast<int>(readers.size()));
}

} // namespace
} // namespace ulklibrary
