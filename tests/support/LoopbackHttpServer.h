#pragma once

#include "ReplyGate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// What the server received, in arrival order.
struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // as received, in order
    std::string body;
    std::size_t connection = 0; // 1-based number of the TCP connection it came on

    // The first value of a header (name case-insensitive); empty when absent.
    std::string Header(std::string_view name) const;
    std::size_t HeaderCount(std::string_view name) const;
};

// One reply as a test scripts it.
struct ScriptedReply {
    // When set, the reply waits in the queue for a request whose target
    // contains this text; otherwise it answers the next request.
    std::string forTarget;
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false; // Transfer-Encoding: chunked, in chunks of chunkSize
    std::size_t chunkSize = 1000;
    // Announces the whole body but sends only this many bytes, then closes.
    std::optional<std::size_t> cutAfter;
    // Sent as it is instead of an HTTP reply, then the connection closes;
    // an empty text closes without answering.
    std::optional<std::string> raw;
    // Announces a body of a gigabyte, sends body, then one byte more after
    // each pause of this length, for as long as the client listens and the
    // server runs: a reply that never ends, though bytes keep coming.
    std::optional<std::chrono::milliseconds> dripEvery;
    // Holds the reply until the test opens the gate: before anything is sent,
    // or after the headers and gateAfterBodyBytes bytes of the body.
    std::shared_ptr<ReplyGate> gate;
    std::optional<std::size_t> gateAfterBodyBytes;
};

// A small HTTP/1.1 server on 127.0.0.1 with a port of its own, for tests and
// benchmarks. Replies come from a queue the test fills, then from the
// default reply (200 "OK"). Connections are kept alive, each served by a
// thread of its own, so a held reply never blocks another connection.
// All members shared with the serving threads are guarded by mutex_ or
// atomic.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer(); // opens every gate it still holds and stops

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string HostAndPort() const; // "127.0.0.1:port"

    void QueueReply(ScriptedReply reply);
    void SetDefaultReply(ScriptedReply reply);

    std::vector<RecordedRequest> Requests() const;
    // False when fewer than count requests arrived within the timeout (a
    // failure guard, never a way to wait for something to happen).
    bool WaitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    std::size_t ConnectionsAccepted() const { return connectionsAccepted_.load(); }

private:
    struct Implementation;

    void AcceptLoop();
    void Serve(std::size_t connectionNumber); // the socket is implementation_->sockets[number - 1]
    ScriptedReply NextReply(std::string_view target);

    std::unique_ptr<Implementation> implementation_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connectionsAccepted_{0};

    mutable std::mutex mutex_;
    mutable std::condition_variable requestArrived_;
    std::deque<ScriptedReply> queued_;              // guarded by mutex_
    ScriptedReply defaultReply_;                    // guarded by mutex_
    std::vector<RecordedRequest> requests_;         // guarded by mutex_
    std::vector<std::shared_ptr<ReplyGate>> gates_; // guarded by mutex_
    std::vector<std::thread> connectionThreads_;    // guarded by mutex_
    std::thread acceptThread_;
};
