#include "HttpSession.h"

#include <curl/curl.h>
#include <mutex>

namespace {

std::mutex timeoutsMutex;
HttpTimeouts timeouts; // guarded by timeoutsMutex

bool StartHttpClient() {
    // Initialised once and never cleaned up: detached downloads may still be
    // running while the process exits, and cleaning up under them would crash.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

} // namespace

void SetHttpTimeouts(const HttpTimeouts& newTimeouts) {
    std::lock_guard lock(timeoutsMutex);
    timeouts = newTimeouts;
}

HttpTimeouts CurrentHttpTimeouts() {
    std::lock_guard lock(timeoutsMutex);
    return timeouts;
}

HttpSession::HttpSession(std::string agentName, HttpTimeouts timeouts)
    : agentName_(std::move(agentName)), timeouts_(timeouts) {}

std::shared_ptr<HttpSession> HttpSession::Open(std::string agentName) {
    if (!StartHttpClient()) {
        return nullptr;
    }
    return std::shared_ptr<HttpSession>(
        new HttpSession(std::move(agentName), CurrentHttpTimeouts()));
}
