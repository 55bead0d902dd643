#pragma once

#include "ReplyCharset.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HttpSession;

// The HTTP connection of the session to one host and port. Opening it
// contacts nobody. Behind it is a small pool of client handles, each used by
// one request at a time; a handle keeps its kept-alive connection to the
// server, and the most recently returned handle is taken first, so
// consecutive requests reuse one connection whichever thread runs them.
//
// Shared by the user-interface thread and workers: the pool is guarded by
// poolMutex_; closed_ and charset_ are atomic; everything else is immutable.
class HttpConnection {
public:
    struct HostAndPort {
        std::string host;
        std::uint16_t port = 80;
    };

    // "host" or "host:port" (port 1 to 65535, 80 when absent); "[v6]:port"
    // too. Empty for anything that could not stand as the host of a URL.
    static std::optional<HostAndPort> ParseServerHost(std::string_view serverHost);

    // Null when serverHost does not parse.
    static std::shared_ptr<HttpConnection> Open(std::shared_ptr<HttpSession> session,
                                                std::string_view serverHost);
    ~HttpConnection();

    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    const HttpSession& Session() const { return *session_; }
    // "http://host:port", to which a request's path and query are appended.
    const std::string& BaseUrl() const { return baseUrl_; }

    // One client handle: the transfer handle and the driver that owns its
    // connection cache.
    struct Handle {
        void* transfer = nullptr; // CURL*
        void* driver = nullptr;   // CURLM*
    };
    // Empty when the connection is closed or no handle can be made.
    std::optional<Handle> AcquireHandle();
    void ReturnHandle(Handle handle);

    // Makes every later call on the connection fail, including those of
    // requests already running; handles in use are freed as they come back.
    void Close();
    bool IsClosed() const { return closed_.load(); }

    // How the server writes its texts, from the label of the last text reply
    // on this connection (Unknown until one came); the request layer
    // records it and encodes what it sends by it. A new connection learns
    // it afresh: the host may be another server.
    ServerCharset Charset() const { return charset_.load(); }
    void RecordCharset(ServerCharset charset) { charset_.store(charset); }

private:
    static constexpr std::size_t kMaxIdleHandles = 4;

    HttpConnection(std::shared_ptr<HttpSession> session, std::string baseUrl);
    static void FreeHandle(Handle handle);

    std::shared_ptr<HttpSession> session_;
    std::string baseUrl_;
    std::atomic<bool> closed_{false};
    std::atomic<ServerCharset> charset_{ServerCharset::Unknown};
    std::mutex poolMutex_;
    std::vector<Handle> idleHandles_; // guarded by poolMutex_
};
