#pragma once

#include "HttpConnection.h"
#include "RequestFailure.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class BodySink;
struct curl_slist;

// One open HTTP request on the connection, used by one thread: open, add
// headers, send, read the status, then optionally read the body. Status
// comes before body: the transfer holds the first body bytes until a reader
// asks for them. Closing (destruction) reads and drops a small unread body
// so the kept-alive connection can serve the next request, and gives the
// handle back to the pool. Redirects are never followed: a 3xx is the
// reply, whatever host it names.
//
// Every step stops at the request's time limit, counted from Send, and when
// nothing arrived for the session's stall timeout; and, when a stale check
// is set, as soon as it says nobody waits for the reply any more: waiting
// wakes at least every 200 ms to look.
class HttpRequest {
public:
    // A body left unread beyond this many bytes is cut off instead.
    static constexpr std::size_t kMaxDrainBytes = 64 * 1024;
    // A longer Content-Type value is not kept: no label the reader reads is
    // near this long.
    static constexpr std::size_t kMaxContentTypeBytes = 256;

    // Null when the connection is closed, no handle is available, or the verb
    // or object cannot travel as they are (an object must start with "/" and
    // hold only printable ASCII without blanks: escaping is done before).
    static std::unique_ptr<HttpRequest> Open(std::shared_ptr<HttpConnection> connection,
                                             const char* verb, std::string_view object,
                                             std::chrono::milliseconds timeLimit);
    ~HttpRequest();

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // One header line without line break; false when it holds one.
    bool AddHeader(std::string_view line);

    // Looked at on every wake of every step; true gives the transfer up at
    // once (its connection with it), and Failure() says FailureStale.
    void SetStaleCheck(std::function<bool()> isStale) { isStale_ = std::move(isStale); }

    // Sends the request (with the body for a POST) and waits for the reply's
    // headers. False when no reply came: connect or send failed, timed out,
    // or the server closed without answering.
    bool Send(std::string_view postBody = {});

    // The session's settings the request runs under.
    const HttpSession& Session() const { return connection_->Session(); }

    // The reply's status; empty when it could not be read.
    std::optional<int> StatusCode() const;

    // Hands the rest of the body to sink; the result of sink.Finish.
    bool ReadBody(BodySink& sink);

    // Why the transfer failed so far: timed out, stalled, closed early, the
    // server unreachable, the connection closed; FailureNone when it has not
    // (also when only the sink stopped it: the sink knows why).
    RequestFailure Failure() const;

    // The reply's Retry-After in whole seconds (capped at INT32_MAX); empty
    // when absent or not a number of seconds.
    std::optional<std::int32_t> RetryAfterSeconds() const;

    // The reply's Content-Type value; empty when it named none (or before
    // its headers).
    std::string_view ContentType() const;

private:
    HttpRequest(std::shared_ptr<HttpConnection> connection, HttpConnection::Handle handle,
                std::chrono::milliseconds timeLimit);

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    // Why the request itself gave the transfer up.
    enum class GaveUp { No, TimeLimit, Stall, ConnectionClosed, Stale };

    template <typename Stop> void Drive(Stop stop);
    void CollectFinished();
    void Abandon(GaveUp reason = GaveUp::No);

    std::shared_ptr<HttpConnection> connection_;
    HttpConnection::Handle handle_;
    bool isPost_ = false;
    curl_slist* headers_ = nullptr;
    std::string postBody_;

    bool started_ = false;   // added to the driver
    bool finished_ = false;  // the transfer ended
    int transferResult_ = 0; // CURLcode once finished_
    bool headerBytesSeen_ = false;
    bool headersComplete_ = false;
    std::optional<int> status_;
    std::optional<std::int32_t> retryAfter_;
    std::string contentType_; // of the current header block, at most kMaxContentTypeBytes
    bool paused_ = false;     // body bytes wait for a reader
    // When the last byte arrived; a transfer quiet for the session's stall
    // timeout is stopped.
    std::chrono::steady_clock::time_point lastProgress_;
    std::chrono::milliseconds timeLimit_;
    std::chrono::steady_clock::time_point deadline_; // set by Send
    GaveUp gaveUp_ = GaveUp::No;
    std::function<bool()> isStale_;
    BodySink* sink_ = nullptr;
    bool sinkStopped_ = false;
};
