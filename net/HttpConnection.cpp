/*
 * Turns a host text into a base URL and lends out pairs of curl handles for requests to it. Open
 * parses the text first, so a connection exists only for a host that parsed. A request borrows a
 * pair with AcquireHandle and gives it back with ReturnHandle, which keeps it for reuse or frees
 * it. Close sets closed_ and empties the pool under the mutex that ReturnHandle also takes, so no
 * pair slips into the pool afterwards.
 */
#include "HttpConnection.h"

#include "HttpSession.h"

#include <charconv>
#include <curl/curl.h>

namespace {

// Letting only these through keeps out characters such as '/', '?', '#' and '@', which would
// change how the base URL splits into its parts.
bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool IsIpv6Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number in range: "80x" stops short of the end, "-1" does not
    // parse as unsigned, and "0" and "65536" are out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<HttpConnection::HostAndPort>
HttpConnection::ParseServerHost(std::string_view serverHost) {
    HostAndPort parsed;
    std::string_view portText;
    // "[::1]:8080" gives host "[::1]" and port 8080. The brackets stay in the host, because a URL
    // needs them to tell the colons of the address from the one before the port. Only the
    // characters are checked, not the form of the address.
    if (serverHost.starts_with('[')) {
        const std::size_t close = serverHost.find(']');
        if (close == std::string_view::npos || close == 1) {
            return std::nullopt;
        }
        const std::string_view address = serverHost.substr(1, close - 1);
        for (char c : address) {
            if (!IsIpv6Character(c)) {
                return std::nullopt;
            }
        }
        parsed.host = std::string(serverHost.substr(0, close + 1));
        std::string_view rest = serverHost.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) {
                return std::nullopt;
            }
            portText = rest.substr(1);
            if (portText.empty()) {
                return std::nullopt;
            }
        }
    } else {
        // The first colon ends the host, so "a:1:2" leaves "1:2" as the port text, which ParsePort
        // refuses. "a:" is refused too, not read as port 80.
        const std::size_t colon = serverHost.find(':');
        const std::string_view host = serverHost.substr(0, colon);
        if (host.empty()) {
            return std::nullopt;
        }
        for (char c : host) {
            if (!IsHostCharacter(c)) {
                return std::nullopt;
            }
        }
        parsed.host = std::string(host);
        if (colon != std::string_view::npos) {
            portText = serverHost.substr(colon + 1);
            if (portText.empty()) {
                return std::nullopt;
            }
        }
    }
    if (!portText.empty()) {
        const auto port = ParsePort(portText);
        if (!port) {
            return std::nullopt;
        }
        parsed.port = *port;
    }
    return parsed;
}

HttpConnection::HttpConnection(std::shared_ptr<HttpSession> session, std::string baseUrl)
    : session_(std::move(session)), baseUrl_(std::move(baseUrl)) {}

std::shared_ptr<HttpConnection> HttpConnection::Open(std::shared_ptr<HttpSession> session,
                                                     std::string_view serverHost) {
    const auto parsed = ParseServerHost(serverHost);
    if (!session || !parsed) {
        return nullptr;
    }
    std::string baseUrl = "http://" + parsed->host + ":" + std::to_string(parsed->port);
    // make_shared cannot reach the private constructor.
    return std::shared_ptr<HttpConnection>(new HttpConnection(std::move(session), baseUrl));
}

HttpConnection::~HttpConnection() {
    Close();
}

std::optional<HttpConnection::Handle> HttpConnection::AcquireHandle() {
    if (IsClosed()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(poolMutex_);
        if (!idleHandles_.empty()) {
            Handle handle = idleHandles_.back();
            idleHandles_.pop_back();
            return handle;
        }
    }
    // Made outside the lock, so other threads need not wait. If Close runs meanwhile, the new pair
    // is still handed out and is freed when it comes back.
    Handle handle{curl_easy_init(), curl_multi_init()};
    if (handle.transfer == nullptr || handle.driver == nullptr) {
        FreeHandle(handle);
        return std::nullopt;
    }
    return handle;
}

void HttpConnection::ReturnHandle(Handle handle) {
    {
        std::lock_guard lock(poolMutex_);
        if (!IsClosed() && idleHandles_.size() < kMaxIdleHandles) {
            idleHandles_.push_back(handle);
            return;
        }
    }
    FreeHandle(handle);
}

void HttpConnection::Close() {
    std::vector<Handle> idle;
    {
        std::lock_guard lock(poolMutex_);
        closed_ = true;
        idle.swap(idleHandles_);
    }
    // Freed after the lock is released, since curl may have connections to shut down here. A
    // second Close finds the pool empty and does nothing more.
    for (Handle handle : idle) {
        FreeHandle(handle);
    }
}

void HttpConnection::FreeHandle(Handle handle) {
    // Either half may be null when AcquireHandle could make only one of them.
    if (handle.transfer != nullptr) {
        curl_easy_cleanup(static_cast<CURL*>(handle.transfer));
    }
    if (handle.driver != nullptr) {
        curl_multi_cleanup(static_cast<CURLM*>(handle.driver));
    }
}
