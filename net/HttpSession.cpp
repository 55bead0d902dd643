#include "HttpSession.h"

#include <curl/curl.h>
#include <mutex>

namespace {

std::mutex settingsMutex;
HttpTimeouts timeouts;       // guarded by settingsMutex
HttpReplyLimits replyLimits; // guarded by settingsMutex

bool StartHttpClient() {
    // Initialised once and never cleaned up: detached downloads may still be
    // running while the process exits, and cleaning up under them would crash.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

} // namespace

void SetHttpTimeouts(const HttpTimeouts& newTimeouts) {
    std::lock_guard lock(settingsMutex);
    timeouts = newTimeouts;
}

HttpTimeouts CurrentHttpTimeouts() {
    std::lock_guard lock(settingsMutex);
    return timeouts;
}

void SetHttpReplyLimits(const HttpReplyLimits& newLimits) {
    std::lock_guard lock(settingsMutex);
    replyLimits = newLimits;
}

HttpReplyLimits CurrentHttpReplyLimits() {
    std::lock_guard lock(settingsMutex);
    return replyLimits;
}

HttpSession::HttpSession(std::string agentName, HttpTimeouts timeouts, HttpReplyLimits replyLimits)
    : agentName_(std::move(agentName)), timeouts_(timeouts), replyLimits_(replyLimits) {}

std::shared_ptr<HttpSession> HttpSession::Open(std::string agentName) {
    if (!StartHttpClient()) {
        return nullptr;
    }
    return std::shared_ptr<HttpSession>(
        new HttpSession(std::move(agentName), CurrentHttpTimeouts(), CurrentHttpReplyLimits()));
}
