#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// How long a request may take before it ends with the code of the step that
// failed. Every request has a total limit, from sending to its last byte, so
// a server that drips its reply for ever cannot hold one; and a stall limit,
// so a silent server is given up well before that. The figures let a slow
// real link through (a poor mobile link of 128 kbit/s, about 16 KB/s).
struct HttpTimeouts {
    // To open the TCP connection: lets a few lost connection attempts be
    // retried (they are, after 1, 3, 7 and 15 seconds).
    std::chrono::milliseconds connectTimeout{30'000};
    // With no byte arriving, headers or body: a live server on any link
    // sends something long before this.
    std::chrono::milliseconds stallTimeout{30'000};
    // A text download on a worker (page, highlights, picture headers): a
    // page file of the largest size, 1 MiB, at 16 KB/s takes 64 seconds.
    std::chrono::milliseconds textDownloadTimeout{90'000};
    // A picture download on a worker: a large picture (at most 1200 pixels
    // a side, 24 bits: 4.3 MB) at 16 KB/s takes 270 seconds.
    std::chrono::milliseconds pictureDownloadTimeout{300'000};
    // A short exchange on the user-interface thread (connect, contents,
    // find, notes, highlight uploads), which waits for it: the window must
    // not freeze for long. A server answers these in milliseconds.
    std::chrono::milliseconds exchangeTimeout{15'000};
};

// The largest reply bodies the reader takes.
struct HttpReplyLimits {
    // Text replies: twice the largest page file (1 MiB); a home page of
    // thousands of books stays below it, and the book sheet has longer
    // contents and index replies cut here (ServerRequest::textOverflow). The
    // text buffer grows by 1 KiB a read, so a reply's copying grows with the
    // square of its size: this keeps a hostile one near a second of a
    // worker's time. A request may ask for less, never for more.
    std::size_t maxTextBytes = 2 * 1024 * 1024;
};

// Process-wide settings read when a session opens; thread-safe.
void SetHttpTimeouts(const HttpTimeouts& timeouts);
HttpTimeouts CurrentHttpTimeouts();
void SetHttpReplyLimits(const HttpReplyLimits& limits);
HttpReplyLimits CurrentHttpReplyLimits();

// The session of the HTTP client: the agent name, timeouts and reply limits
// that every request of the session uses. Opening one contacts nobody.
// Immutable after opening, so worker threads read it freely.
class HttpSession {
public:
    // Null when the HTTP client cannot start.
    static std::shared_ptr<HttpSession> Open(std::string agentName);

    const std::string& AgentName() const { return agentName_; }
    const HttpTimeouts& Timeouts() const { return timeouts_; }
    const HttpReplyLimits& ReplyLimits() const { return replyLimits_; }

private:
    HttpSession(std::string agentName, HttpTimeouts timeouts, HttpReplyLimits replyLimits);

    std::string agentName_;
    HttpTimeouts timeouts_;
    HttpReplyLimits replyLimits_;
};
