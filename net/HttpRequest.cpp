/*
 * Runs one HTTP exchange on a borrowed pair of curl handles, blocking the calling thread. Open
 * prepares the transfer, AddHeader extends it, Send drives it until the headers are in, and
 * ReadBody drives it on while the bytes go to a sink. Drive is the loop beneath both; curl calls
 * OnHeader and OnBody from inside it, and they record progress in the members that end the loop.
 * Body bytes that arrive before a sink exists pause the transfer. The destructor detaches the
 * transfer and returns the pair to the connection.
 */
#include "HttpRequest.h"

#include "BodySink.h"
#include "HttpSession.h"

#include <charconv>
#include <cstring>
#include <curl/curl.h>

namespace {

// How often a waiting request looks whether its connection was closed or
// its transfer stalled.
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

HttpRequest::HttpRequest(std::shared_ptr<HttpConnection> connection, HttpConnection::Handle handle)
    : connection_(std::move(connection)), handle_(handle) {}

std::unique_ptr<HttpRequest> HttpRequest::Open(std::shared_ptr<HttpConnection> connection,
                                               const char* verb, std::string_view object) {
    if (!connection || connection->IsClosed() || !object.starts_with('/') ||
        !IsPrintableWithoutBlank(object) || (verb != nullptr && !IsToken(verb))) {
        return nullptr;
    }
    const auto handle = connection->AcquireHandle();
    if (!handle) {
        return nullptr;
    }
    std::unique_ptr<HttpRequest> request(new HttpRequest(connection, *handle));
    CURL* transfer = static_cast<CURL*>(handle->transfer);
    // Clears the options left by the previous request on this pair; curl keeps live connections
    // across a reset.
    curl_easy_reset(transfer);

    const HttpSession& session = connection->Session();
    const std::string url = connection->BaseUrl() + std::string(object);
    // curl copies string options, so the local url need not outlive this call.
    bool ok = curl_easy_setopt(transfer, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(transfer, CURLOPT_USERAGENT, session.AgentName().c_str()) == CURLE_OK;
    // Direct connection: no proxy, whatever the environment says.
    ok = ok && curl_easy_setopt(transfer, CURLOPT_PROXY, "") == CURLE_OK;
    // Worker threads must not get signals from name resolution timeouts.
    ok = ok && curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT_MS,
                          static_cast<long>(session.Timeouts().connectTimeout.count())) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(transfer, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader) == CURLE_OK;
    // The callbacks get the address of the request object, which stays the same when the
    // unique_ptr is moved to the caller.
    ok = ok && curl_easy_setopt(transfer, CURLOPT_HEADERDATA, request.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(transfer, CURLOPT_WRITEDATA, request.get()) == CURLE_OK;
    // A null verb leaves curl's default, GET. The comparison is exact, so "post" would go out as a
    // custom verb, for which Send ignores its body argument.
    request->isPost_ = verb != nullptr && std::strcmp(verb, "POST") == 0;
    if (verb != nullptr && !request->isPost_) {
        ok = ok && curl_easy_setopt(transfer, CURLOPT_CUSTOMREQUEST, verb) == CURLE_OK;
    }
    ok = ok && request->AddHeader("Accept: text/*, image/*");
    // The client's own additions that the protocol does not use.
    ok = ok && request->AddHeader("Expect:");
    // A header line with nothing after the colon makes curl leave that header out; it would
    // otherwise add a form content type to a POST.
    if (request->isPost_) {
        ok = ok && request->AddHeader("Content-Type:");
    }
    // On failure the request is destroyed here, and its destructor returns the handle to the pool.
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
        // curl does not copy POSTFIELDS data, so the body is kept in a member that lives as long
        // as the transfer.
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
    // Also stops on a pause: with no sink yet, curl can make no more progress until ReadBody
    // resumes it.
    Drive([this] { return headersComplete_ || paused_; });
    // A transfer that failed still counts as sent when something came back from the server, header
    // bytes or a reply that is not HTTP. A failed connect gives false.
    if (finished_ && transferResult_ != CURLE_OK) {
        return headerBytesSeen_ || IsUnreadableReply(static_cast<CURLcode>(transferResult_));
    }
    return true;
}

std::optional<int> HttpRequest::StatusCode() const {
    return headersComplete_ ? status_ : std::nullopt;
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

// Performs, checks for an end, then waits for network activity, until the transfer finishes or
// stop() holds. Closing the connection, a curl error or a stall abandons the transfer. Since a
// wait lasts at most 200 ms, a Close from another thread is noticed within about that time.
template <typename Stop> void HttpRequest::Drive(Stop stop) {
    CURLM* driver = static_cast<CURLM*>(handle_.driver);
    while (!finished_ && !stop()) {
        if (connection_->IsClosed()) {
            Abandon();
            return;
        }
        int running = 0;
        if (curl_multi_perform(driver, &running) != CURLM_OK) {
            Abandon();
            return;
        }
        CollectFinished();
        // Checked again before polling, because the callbacks may have met the condition during
        // perform and a wait would only add delay.
        if (finished_ || stop()) {
            return;
        }
        curl_multi_poll(driver, nullptr, 0, kPollMilliseconds, nullptr);
        // The callbacks renew lastProgress_ with each header line or piece of body, so this limits
        // the silence between arrivals, not the length of the whole transfer.
        if (std::chrono::steady_clock::now() - lastProgress_ >
            connection_->Session().Timeouts().stallTimeout) {
            Abandon();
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

void HttpRequest::Abandon() {
    // A transfer that already ended keeps its own result.
    if (!finished_) {
        finished_ = true;
        transferResult_ = CURLE_ABORTED_BY_CALLBACK;
    }
    // Removing an unfinished transfer also drops its connection.
    curl_multi_remove_handle(static_cast<CURLM*>(handle_.driver),
                             static_cast<CURL*>(handle_.transfer));
    // Makes later ReadBody calls fail and tells the destructor that there is nothing left to drain
    // or detach.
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
        request->headersComplete_ = false;
        const std::size_t blank = line.find(' ');
        int code = 0;
        if (blank != std::string_view::npos) {
            const char* first = line.data() + blank + 1;
            const auto [end, error] = std::from_chars(first, line.data() + line.size(), code);
            // Accepts exactly three characters of number: "200 OK" ends at first + 3 and gives
            // 200, while "20 OK" and "2000" leave the status empty.
            if (error == std::errc() && end == first + 3) {
                request->status_ = code;
            }
        }
    } else if (line == "\r\n" || line == "\n") {
        // After "HTTP/1.1 100 Continue" the blank line does not end the wait, as the real reply is
        // still to come. A block whose status could not be read does count as complete.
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
