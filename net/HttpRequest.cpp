#include "HttpRequest.h"

#include "BodySink.h"
#include "HttpSession.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <curl/curl.h>
#include <limits>

namespace {

// How often a waiting request looks whether its connection was closed, its
// transfer stalled or its reply went stale.
constexpr int kPollMilliseconds = 200;

// Keeps blanks and line breaks out of the request line. The loop variable is unsigned so that
// bytes from 0x80 up compare as large values and are refused; an empty text passes.
bool IsPrintableWithoutBlank(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f) {
            return false;
        }
    }
    return true;
}

bool IsToken(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// A reply came but could not be understood as HTTP.
bool IsUnreadableReply(CURLcode code) {
    // The first code is also what curl reports for a reply without a status line, when HTTP/0.9 is
    // not allowed.
    return code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

// The value of the header line when it is the named one ("Name:"), without
// the blanks and line end around it.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
    if (!StartsWithIgnoringCase(line, name)) {
        return std::nullopt;
    }
    std::string_view value = line.substr(name.size());
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && blank(value.back())) {
        value.remove_suffix(1);
    }
    return value;
}

// "Retry-After: 120": whole seconds only (an HTTP date is not read).
std::optional<std::int32_t> ParseRetryAfter(std::string_view line) {
    const std::optional<std::string_view> value = HeaderValue(line, "Retry-After:");
    if (!value || value->empty()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        seconds = std::min<std::int64_t>(seconds * 10 + (c - '0'),
                                         std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(seconds);
}

// "Content-Type: text/plain; charset=utf-8": the value, trimmed; null for
// another header.
std::optional<std::string_view> ParseContentType(std::string_view line) {
    return HeaderValue(line, "Content-Type:");
}

// Reads and drops a body nobody asked for, up to a limit.
class DiscardingSink : public BodySink {
public:
    bool Consume(std::span<const std::uint8_t> bytes) override {
        discarded_ += bytes.size();
        return discarded_ <= HttpRequest::kMaxDrainBytes;
    }
    bool Finish(bool transferComplete) override { return transferComplete; }

private:
    std::size_t discarded_ = 0;
};

} // namespace

HttpRequest::HttpRequest(std::shared_ptr<HttpConnection> connection, HttpConnection::Handle handle,
                         std::chrono::milliseconds timeLimit)
    : connection_(std::move(connection)), handle_(handle), timeLimit_(timeLimit) {}

std::unique_ptr<HttpRequest> HttpRequest::Open(std::shared_ptr<HttpConnection> connection,
                                               const char* verb, std::string_view object,
                                               std::chrono::milliseconds timeLimit) {
    if (!connection || connection->IsClosed() || !object.starts_with('/') ||
        !IsPrintableWithoutBlank(object) || (verb != nullptr && !IsToken(verb))) {
        return nullptr;
    }
    const auto handle = connection->AcquireHandle();
    if (!handle) {
        return nullptr;
    }
    std::unique_ptr<HttpRequest> request(new HttpRequest(connection, *handle, timeLimit));
    CURL* transfer = static_cast<CURL*>(handle->transfer);
    curl_easy_reset(transfer);

    const HttpSession& session = connection->Session();
    const std::string url = connection->BaseUrl() + std::string(object);
    bool ok = curl_easy_setopt(transfer, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(transfer, CURLOPT_USERAGENT, session.AgentName().c_str()) == CURLE_OK;
    // Direct connection: no proxy, whatever the environment says.
    ok = ok && curl_easy_setopt(transfer, CURLOPT_PROXY, "") == CURLE_OK;
    // Worker threads must not get signals from name resolution timeouts.
    ok = ok && curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // Connecting is part of the request's time; the request's own limit,
    // checked while it is driven, reports which limit ended it.
    const auto connectTimeout = std::min(session.Timeouts().connectTimeout, timeLimit);
    ok = ok &&
         curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT_MS,
                          static_cast<long>(std::max<std::int64_t>(connectTimeout.count(), 1))) ==
             CURLE_OK;
    // A redirect is the reply: the reader talks to the library it was given.
    ok = ok && curl_easy_setopt(transfer, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(transfer, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_HEADERDATA, request.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_WRITEDATA, request.get()) == CURLE_OK;
    request->isPost_ = verb != nullptr && std::strcmp(verb, "POST") == 0;
    if (verb != nullptr && !request->isPost_) {
        ok = ok && curl_easy_setopt(transfer, CURLOPT_CUSTOMREQUEST, verb) == CURLE_OK;
    }
    ok = ok && request->AddHeader("Accept: text/*, image/*");
    // A server that knows Unicode answers in UTF-8 and reads the text
    // arguments as UTF-8; an older one ignores this and keeps its code page.
    ok = ok && request->AddHeader("Accept-Charset: utf-8");
    // The client's own additions that the protocol does not use.
    ok = ok && request->AddHeader("Expect:");
    if (request->isPost_) {
        ok = ok && request->AddHeader("Content-Type:");
    }
    return ok ? std::move(request) : nullptr;
}

HttpRequest::~HttpRequest() {
    CURL* transfer = static_cast<CURL*>(handle_.transfer);
    if (started_) {
        // Reading a short remainder to its end leaves the kept-alive connection reusable. If the
        // remainder passes the drain limit, ReadBody abandons the transfer and the connection is
        // lost instead. Destroying a request can therefore block for a while.
        if (!finished_ && headersComplete_ && !connection_->IsClosed()) {
            DiscardingSink drain;
            ReadBody(drain);
        }
        curl_multi_remove_handle(static_cast<CURLM*>(handle_.driver), transfer);
    }
    // The handle must not point at this request or its header list any more.
    curl_easy_reset(transfer);
    curl_slist_free_all(headers_);
    connection_->ReturnHandle(handle_);
}

bool HttpRequest::AddHeader(std::string_view line) {
    // A line break inside the text would start a further header line in the request.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
        return false;
    }
    curl_slist* extended = curl_slist_append(headers_, std::string(line).c_str());
    if (extended == nullptr) {
        return false;
    }
    // A failed append leaves the old list intact, so headers_ is replaced only on success and the
    // list is still freed by the destructor.
    headers_ = extended;
    return true;
}

bool HttpRequest::Send(std::string_view postBody) {
    CURL* transfer = static_cast<CURL*>(handle_.transfer);
    if (started_ || connection_->IsClosed()) {
        return false;
    }
    bool ok = curl_easy_setopt(transfer, CURLOPT_HTTPHEADER, headers_) == CURLE_OK;
    if (isPost_) {
        postBody_ = std::string(postBody);
        ok = ok && curl_easy_setopt(transfer, CURLOPT_POST, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(transfer, CURLOPT_POSTFIELDSIZE,
                                    static_cast<long>(postBody_.size())) == CURLE_OK;
        ok = ok && curl_easy_setopt(transfer, CURLOPT_POSTFIELDS, postBody_.data()) == CURLE_OK;
    }
    if (!ok || curl_multi_add_handle(static_cast<CURLM*>(handle_.driver), transfer) != CURLM_OK) {
        return false;
    }
    started_ = true;
    lastProgress_ = std::chrono::steady_clock::now();
    deadline_ = lastProgress_ + timeLimit_;
    Drive([this] { return headersComplete_ || paused_; });
    if (finished_ && transferResult_ != CURLE_OK) {
        return headerBytesSeen_ || IsUnreadableReply(static_cast<CURLcode>(transferResult_));
    }
    return true;
}

std::optional<int> HttpRequest::StatusCode() const {
    return headersComplete_ ? status_ : std::nullopt;
}

std::optional<std::int32_t> HttpRequest::RetryAfterSeconds() const {
    return headersComplete_ ? retryAfter_ : std::nullopt;
}

std::string_view HttpRequest::ContentType() const {
    return headersComplete_ ? std::string_view(contentType_) : std::string_view();
}

RequestFailure HttpRequest::Failure() const {
    switch (gaveUp_) {
    case GaveUp::TimeLimit:
        return FailureTimedOut;
    case GaveUp::Stall:
        return FailureStalled;
    case GaveUp::ConnectionClosed:
        return FailureNotConnected;
    case GaveUp::Stale:
        return FailureStale;
    case GaveUp::No:
        break;
    }
    if (connection_->IsClosed()) {
        return FailureNotConnected;
    }
    if (!finished_ || sinkStopped_) {
        return FailureNone;
    }
    switch (static_cast<CURLcode>(transferResult_)) {
    case CURLE_OK:
        // The client takes a header block cut short for a finished reply.
        return headerBytesSeen_ && !headersComplete_ ? FailureClosedEarly : FailureNone;
    case CURLE_ABORTED_BY_CALLBACK:
        return FailureNone;
    case CURLE_OPERATION_TIMEDOUT: // connecting took too long
        return FailureTimedOut;
    case CURLE_OUT_OF_MEMORY:
        return FailureOutOfMemory;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return FailureUnreadable;
    default:
        // Refused, reset, closed: before any reply the server was not
        // reached; after its first bytes the reply broke off.
        return headerBytesSeen_ ? FailureClosedEarly : FailureUnreachable;
    }
}

bool HttpRequest::ReadBody(BodySink& sink) {
    // Covers a request that was never sent or was abandoned, and a call from within a running
    // ReadBody. The sink still gets its Finish call.
    if (!started_ || sink_ != nullptr) {
        return sink.Finish(false);
    }
    sink_ = &sink;
    lastProgress_ = std::chrono::steady_clock::now();
    if (paused_) {
        paused_ = false;
        // May hand the held bytes to the sink at once.
        curl_easy_pause(static_cast<CURL*>(handle_.transfer), CURLPAUSE_CONT);
    }
    // The resumed bytes may already have made the sink stop. Abandon marks the transfer finished,
    // so the Drive below returns at once.
    if (sinkStopped_) {
        Abandon();
    }
    Drive([this] { return sinkStopped_; });
    if (sinkStopped_) {
        Abandon();
    }
    const bool complete = finished_ && transferResult_ == CURLE_OK && !sinkStopped_;
    sink_ = nullptr;
    return sink.Finish(complete);
}

template <typename Stop> void HttpRequest::Drive(Stop stop) {
    using std::chrono::milliseconds;
    CURLM* driver = static_cast<CURLM*>(handle_.driver);
    const milliseconds stallTimeout = connection_->Session().Timeouts().stallTimeout;
    while (!finished_ && !stop()) {
        if (connection_->IsClosed()) {
            Abandon(GaveUp::ConnectionClosed);
            return;
        }
        // Every wake, headers or body: a request of a page left must not
        // hold its thread and socket until a limit ends it.
        if (isStale_ && isStale_()) {
            Abandon(GaveUp::Stale);
            return;
        }
        int running = 0;
        if (curl_multi_perform(driver, &running) != CURLM_OK) {
            Abandon();
            return;
        }
        CollectFinished();
        if (finished_ || stop()) {
            return;
        }
        // Wakes in time for whichever limit comes first.
        const auto now = std::chrono::steady_clock::now();
        const auto untilLimit = std::min(deadline_ - now, lastProgress_ + stallTimeout - now);
        const auto wait = std::clamp<std::int64_t>(
            std::chrono::ceil<milliseconds>(untilLimit).count(), 1, kPollMilliseconds);
        curl_multi_poll(driver, nullptr, 0, static_cast<int>(wait), nullptr);
        const auto after = std::chrono::steady_clock::now();
        if (after >= deadline_) {
            Abandon(GaveUp::TimeLimit);
            return;
        }
        if (after - lastProgress_ >= stallTimeout) {
            Abandon(GaveUp::Stall);
            return;
        }
    }
}

void HttpRequest::CollectFinished() {
    int queued = 0;
    // The driver holds only this request's transfer, so a DONE message can only be about it. The
    // result is copied at once, as curl owns the message.
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(handle_.driver), &queued)) {
        if (message->msg == CURLMSG_DONE) {
            finished_ = true;
            transferResult_ = message->data.result;
        }
    }
}

void HttpRequest::Abandon(GaveUp reason) {
    if (!finished_) {
        finished_ = true;
        transferResult_ = CURLE_ABORTED_BY_CALLBACK;
        gaveUp_ = reason;
    }
    // Removing an unfinished transfer also drops its connection.
    curl_multi_remove_handle(static_cast<CURLM*>(handle_.driver),
                             static_cast<CURL*>(handle_.transfer));
    started_ = false;
}

std::size_t HttpRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<HttpRequest*>(self);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    request->headerBytesSeen_ = true;
    request->lastProgress_ = std::chrono::steady_clock::now();
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 200 OK": a new status line starts a new header block
        // (after an interim 1xx reply).
        request->status_.reset();
        request->retryAfter_.reset();
        request->contentType_.clear();
        request->headersComplete_ = false;
        const std::size_t blank = line.find(' ');
        int code = 0;
        if (blank != std::string_view::npos) {
            const char* first = line.data() + blank + 1;
            const auto [end, error] = std::from_chars(first, line.data() + line.size(), code);
            if (error == std::errc() && end == first + 3) {
                request->status_ = code;
            }
        }
    } else if (const auto retryAfter = ParseRetryAfter(line)) {
        request->retryAfter_ = retryAfter;
    } else if (const auto contentType = ParseContentType(line)) {
        request->contentType_ = contentType->substr(0, kMaxContentTypeBytes);
    } else if (line == "\r\n" || line == "\n") {
        const bool interim =
            request->status_ && *request->status_ >= 100 && *request->status_ < 200;
        request->headersComplete_ = !interim;
    }
    return length;
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<HttpRequest*>(self);
    const std::size_t length = size * count;
    request->lastProgress_ = std::chrono::steady_clock::now();
    if (request->sink_ == nullptr) {
        request->paused_ = true;
        // curl holds these bytes back and delivers them again once the transfer is resumed, so
        // nothing is lost before the sink is there.
        return CURL_WRITEFUNC_PAUSE;
    }
    // The closed check comes first, so after a Close the sink receives no further bytes.
    const bool go = !request->connection_->IsClosed() &&
                    request->sink_->Consume({reinterpret_cast<const std::uint8_t*>(data), length});
    if (!go) {
        request->sinkStopped_ = true;
        return 0; // stops the transfer at once
    }
    return length;
}
