/*
 * Accepts loopback connections on one thread and serves each on its own, answering requests with
 * scripted replies and recording what arrived. A request is read, matched to a reply, recorded,
 * and then answered, possibly after waiting at a gate. The test's thread and the serving threads
 * meet in the reply queue, the request list and the socket list, all under one mutex. Shutdown
 * must first end the accept thread, then release whatever the connection threads block on, and
 * only then join them.
 */
#include "LoopbackHttpServer.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cctype>
#include <cstdio>
#include <thread>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so a mere prefix does not match. The casts are
    // needed because tolower is undefined for negative char values other than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Writes each piece as its size in hexadecimal, a line break, the bytes and another line break: 10
// bytes with chunkSize 7 become chunks of 7 and 3. An empty part gives no output, since a chunk of
// size zero would end the body early; Serve sends that final chunk itself. chunkSize must be above
// zero for the loop to advance.
std::string EncodeChunks(std::string_view part, std::size_t chunkSize) {
    std::string out;
    for (std::size_t at = 0; at < part.size(); at += chunkSize) {
        const std::string_view chunk = part.substr(at, chunkSize);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size;
        out += chunk;
        out += "\r\n";
    }
    return out;
}

} // namespace

struct LoopbackHttpServer::Implementation {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    std::vector<std::shared_ptr<tcp::socket>> sockets; // guarded by the server's mutex_
};

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        if (EqualsIgnoringCase(field, name)) {
            return value;
        }
    }
    return {};
}

std::size_t RecordedRequest::HeaderCount(std::string_view name) const {
    return std::count_if(headers.begin(), headers.end(), [name](const auto& header) {
        return EqualsIgnoringCase(header.first, name);
    });
}

LoopbackHttpServer::LoopbackHttpServer() : implementation_(std::make_unique<Implementation>()) {
    defaultReply_.body = "OK";
    // Port 0 lets the system choose a free port, which is read back from the acceptor once it is
    // bound.
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    implementation_->acceptor.open(endpoint.protocol());
    implementation_->acceptor.bind(endpoint);
    implementation_->acceptor.listen();
    port_ = implementation_->acceptor.local_endpoint().port();
    // Started last, because AcceptLoop uses the listening acceptor straight away.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Set before the waking connection below, so that AcceptLoop finds it true when accept returns
    // and leaves without serving that connection.
    stopping_ = true;
    {
        // Wakes the blocking accept.
        boost::system::error_code ignored;
        tcp::socket waker(implementation_->context);
        waker.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
        acceptThread_.join();
    }
    // With the accept thread joined, no socket or connection thread can be added any more. The
    // threads are moved out and joined after the lock is released, because Serve takes the same
    // mutex and would otherwise deadlock with this join.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (auto& gate : gates_) {
            gate->Open();
        }
        // Shutting the sockets down ends reads that wait for a next request; opening the gates
        // alone would not wake those threads.
        for (auto& socket : implementation_->sockets) {
            boost::system::error_code ignored;
            socket->shutdown(tcp::socket::shutdown_both, ignored);
        }
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

std::string LoopbackHttpServer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::QueueReply(ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    // Kept apart from the queue, because a reply leaves the queue before its gate is waited on,
    // and the destructor must still be able to open it.
    if (reply.gate) {
        gates_.push_back(reply.gate);
    }
    queued_.push_back(std::move(reply));
}

void LoopbackHttpServer::SetDefaultReply(ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    if (reply.gate) {
        gates_.push_back(reply.gate);
    }
    defaultReply_ = std::move(reply);
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::WaitForRequests(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

ScriptedReply LoopbackHttpServer::NextReply(std::string_view target) {
    std::lock_guard lock(mutex_);
    // Takes the first queued reply that fits, not simply the front one: with replies for "/a" and
    // "/b" queued, a request for "/b/1" gets the second and leaves the first waiting.
    const auto found = std::find_if(queued_.begin(), queued_.end(), [target](const auto& reply) {
        return target.find(reply.forTarget) != std::string_view::npos;
    });
    if (found == queued_.end()) {
        // Returned as a copy, so the default can answer further requests.
        return defaultReply_;
    }
    ScriptedReply reply = std::move(*found);
    queued_.erase(found);
    return reply;
}

void LoopbackHttpServer::AcceptLoop() {
    while (true) {
        auto socket = std::make_shared<tcp::socket>(implementation_->context);
        boost::system::error_code error;
        implementation_->acceptor.accept(*socket, error);
        if (stopping_) {
            return;
        }
        if (error) {
            continue;
        }
        // Held until the thread is stored, so the socket, its number and its thread are added
        // together; the new thread waits for this lock before it looks up its socket.
        std::lock_guard lock(mutex_);
        implementation_->sockets.push_back(socket);
        const std::size_t number = implementation_->sockets.size();
        connectionsAccepted_ = number;
        connectionThreads_.emplace_back([this, number] { Serve(number); });
    }
}

void LoopbackHttpServer::Serve(std::size_t connectionNumber) {
    std::shared_ptr<tcp::socket> socket;
    {
        std::lock_guard lock(mutex_);
        // Copies the pointer under the lock, since a later connection may reallocate the vector
        // while this one is being served.
        socket = implementation_->sockets[connectionNumber - 1];
    }
    // Outlives the loop because a read may take in bytes of the following request, which the next
    // pass then needs.
    boost::beast::flat_buffer buffer;
    boost::system::error_code error;
    auto send = [&](std::string_view bytes) {
        asio::write(*socket, asio::buffer(bytes.data(), bytes.size()), error);
        return !error;
    };
    while (!stopping_) {
        http::request<http::string_body> request;
        http::read(*socket, buffer, request, error);
        if (error) {
            break;
        }
        RecordedRequest recorded;
        recorded.method = std::string(request.method_string());
        recorded.target = std::string(request.target());
        for (const auto& field : request.base()) {
            recorded.headers.emplace_back(std::string(field.name_string()),
                                          std::string(field.value()));
        }
        recorded.body = request.body();
        recorded.connection = connectionNumber;
        // Chosen before the request is recorded, so once WaitForRequests sees a request, a reply
        // queued afterwards can no longer answer it.
        ScriptedReply reply = NextReply(recorded.target);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(recorded));
            requestArrived_.notify_all();
        }

        if (reply.gate && !reply.gateAfterBodyBytes) {
            reply.gate->Wait();
        }
        if (reply.raw) {
            send(*reply.raw);
            break;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           std::string(ReasonPhrase(reply.status)) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        // Chunking, cutAfter and a gate inside the body play no part in this branch. The loop ends
        // when a write fails or the server stops, which it notices after at most one pause.
        if (reply.dripEvery) {
            bool sending = send(head + "Content-Length: 1073741824\r\n\r\n" + reply.body);
            while (sending && !stopping_) {
                std::this_thread::sleep_for(*reply.dripEvery);
                sending = send("d");
            }
            break;
        }
        head += reply.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                              : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        head += "\r\n";
        // Content-Length above still states the full size when cutAfter shortens this: a body of
        // 45 bytes cut after 10 announces 45 and sends 10.
        const std::size_t bodyBytes =
            std::min(reply.cutAfter.value_or(reply.body.size()), reply.body.size());
        // A gate held before anything was sent is open by now: the whole
        // body goes at once.
        const std::size_t beforeGate = reply.gate && reply.gateAfterBodyBytes
                                           ? std::min(*reply.gateAfterBodyBytes, bodyBytes)
                                           : bodyBytes;
        auto encode = [&](std::string_view part) {
            return reply.chunked ? EncodeChunks(part, reply.chunkSize) : std::string(part);
        };
        bool sent = send(head + encode(std::string_view(reply.body).substr(0, beforeGate)));
        if (sent && reply.gate && reply.gateAfterBodyBytes) {
            reply.gate->Wait();
            const std::string_view rest =
                std::string_view(reply.body).substr(beforeGate, bodyBytes - beforeGate);
            // A gate at or past the end of the body leaves nothing to send here.
            sent = rest.empty() || send(encode(rest));
        }
        // A cut reply closes before the final zero chunk, so a chunked one is also seen as
        // incomplete.
        if (!sent || reply.cutAfter) {
            break;
        }
        if (reply.chunked && !send("0\r\n\r\n")) {
            break;
        }
        if (!request.keep_alive()) {
            break;
        }
    }
    boost::system::error_code ignored;
    socket->shutdown(tcp::socket::shutdown_both, ignored);
}
