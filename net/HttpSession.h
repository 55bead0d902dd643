#pragma once

#include <chrono>
#include <memory>
#include <string>

// How long a request may hang before it ends with the code of the step that
// failed. Generous, so slow links still work; they only stop a dead server
// from freezing a request for ever.
struct HttpTimeouts {
    std::chrono::milliseconds connectTimeout{30'000}; // to open the TCP connection
    std::chrono::seconds stallTimeout{120};           // with no byte arriving
};

// Process-wide settings read when a session opens; thread-safe.
void SetHttpTimeouts(const HttpTimeouts& timeouts);
HttpTimeouts CurrentHttpTimeouts();

// The session of the HTTP client: the agent name and timeouts that every
// request of the session uses. Opening one contacts nobody. Immutable after
// opening, so worker threads read it freely.
class HttpSession {
public:
    // Null when the HTTP client cannot start.
    static std::shared_ptr<HttpSession> Open(std::string agentName);

    const std::string& AgentName() const { return agentName_; }
    const HttpTimeouts& Timeouts() const { return timeouts_; }

private:
    HttpSession(std::string agentName, HttpTimeouts timeouts);

    std::string agentName_;
    HttpTimeouts timeouts_;
};
