#include "ServerRequestLayer.h"

#include "HttpConnection.h"
#include "HttpRequest.h"
#include "HttpSession.h"
#include "LibraryUrls.h"
#include "TextBodyReader.h"
#include "platform/Messaging.h"
#include "session/SessionState.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// The body of every POST; the text itself travels in the X-Text header.
constexpr std::string_view kPostBody = "\r\nNote Data\r\n";

// Without text the view is empty and the header still goes out, as "X-Text: 0,".
std::string_view PostText(const ServerRequest& request) {
    if (request.body == nullptr || request.bodyLength <= 0) {
        return {};
    }
    // Up to the terminating zero, but never past bodyLength.
    const char* text = static_cast<const char*>(request.body);
    return {text, strnlen(text, static_cast<std::size_t>(request.bodyLength))};
}

// Who waits for the request: the user-interface thread for a short
// exchange, nobody for a download on a worker.
enum class Runner { Exchange, Worker };

std::chrono::milliseconds TimeLimit(const ServerRequest& request, Runner runner,
                                    const HttpTimeouts& timeouts) {
    if (runner == Runner::Exchange) {
        return timeouts.exchangeTimeout;
    }
    return request.bodyKind == BodyBitmap ? timeouts.pictureDownloadTimeout
                                          : timeouts.textDownloadTimeout;
}

// A step failed: the record says why, unless a body reader said so already.
RequestResult Failed(ServerRequest& request, const HttpRequest& http, RequestResult result,
                     RequestFailure otherwise) {
    if (request.failure == FailureNone) {
        const RequestFailure seen = http.Failure();
        request.failure = seen != FailureNone       ? seen
                          : IsRequestStale(request) ? FailureStale
                                                    : otherwise;
    }
    return result;
}

// Sends the record's texts (URL arguments, X-Text) in the charset given, and
// records the charset the reply's label names on the connection.
RequestResult RunOnConnection(ServerRequest& request,
                              const std::shared_ptr<HttpConnection>& connection, Runner runner,
                              ServerCharset sendAs) {
    const HttpTimeouts& timeouts = connection->Session().Timeouts();
    const bool closed = connection->IsClosed();
    const auto http = HttpRequest::Open(
        connection, request.verb,
        sendAs == ServerCharset::Windows1252 ? UrlForWindows1252Server(request.url) : request.url,
        TimeLimit(request, runner, timeouts));
    if (!http) {
        request.failure = closed ? FailureNotConnected : FailureNotOpened;
        return RequestOpenFailed;
    }
    if (IsRequestStale(request)) {
        request.failure = FailureStale;
        return RequestNotSent;
    }
    if (request.guardPage != NO_PAGE_GUARD) {
        http->SetStaleCheck([&request] { return IsRequestStale(request); });
    }
    if (request.IsPost()) {
        if (!http->AddHeader("X-Text: " + FormatXTextValue(PostText(request), sendAs))) {
            request.failure = FailureNotOpened;
            return RequestPostFailed;
        }
        if (!http->Send(kPostBody)) {
            return Failed(request, *http, RequestPostFailed, FailureUnreachable);
        }
    } else if (!http->Send()) {
        return Failed(request, *http, RequestGetFailed, FailureUnreachable);
    }
    const auto status = http->StatusCode();
    if (!status) {
        return Failed(request, *http, RequestNoStatus, FailureUnreadable);
    }
    request.replyStatus = *status;
    request.retryAfterSeconds = http->RetryAfterSeconds().value_or(-1);
    if (LabelTellsCharset(http->ContentType())) {
        connection->RecordCharset(CharsetOfContentType(http->ContentType()));
    }
    if (*status != 200) {
        request.failure = FailureStatus;
        return *status == 404 ? RequestNotFound : RequestHttpError;
    }
    if (request.IsPost()) {
        return RequestOk;
    }
    bool read = false;
    switch (request.bodyKind) {
    case BodyNone:
        return RequestOk;
    case BodyText:
        read = ReadTextBody(*http, request);
        break;
    case BodyBitmap:
        read = ReadBitmapBody(*http, request);
        break;
    default:
        break;
    }
    return read ? RequestOk : Failed(request, *http, RequestReadFailed, FailureUnreadable);
}

// The most bytes of a text reply the request takes: its own limit, never
// beyond the session's.
std::size_t TextReplyLimit(const ServerRequest& request, const HttpReplyLimits& limits) {
    return request.maxTextBytes == 0 ? limits.maxTextBytes
                                     : std::min(request.maxTextBytes, limits.maxTextBytes);
}

void ResetOutcome(ServerRequest& request) {
    request.failure = FailureNone;
    request.replyStatus = 0;
    request.retryAfterSeconds = -1;
    request.textCut = false;
}

// Steps up to closing the request; the message is sent by the callers.
RequestResult RunRequest(ServerRequest& request, Runner runner) {
    ResetOutcome(request);
    SessionState& session = Session();
    // A reference of our own: disconnecting cannot free it under us.
    std::shared_ptr<HttpConnection> connection = session.connectionHandle.load();
    if (!session.connected || !connection || !session.sessionHandle.load()) {
        request.failure = FailureNotConnected;
        return RequestNotSent;
    }
    // Until a reply said otherwise, the server is taken to know UTF-8.
    const ServerCharset known = connection->Charset();
    const ServerCharset sendAs =
        known == ServerCharset::Windows1252 ? ServerCharset::Windows1252 : ServerCharset::Utf8;
    const RequestResult result = RunOnConnection(request, connection, runner, sendAs);
    // An older server read the UTF-8 of a name, password or search text as
    // other characters and said no: asked again as it reads them. A GET's
    // 404 changed nothing on the server, so asking again is safe.
    if (result == RequestNotFound && known == ServerCharset::Unknown && !request.IsPost() &&
        connection->Charset() == ServerCharset::Windows1252 && UrlHasNonAsciiText(request.url)) {
        ResetOutcome(request);
        return RunOnConnection(request, connection, runner, ServerCharset::Windows1252);
    }
    return result;
}

// True when the window received the message.
bool NotifyDone(ServerRequest* request, RequestResult result) {
    if (!request->notifyWindow) {
        return false;
    }
    return SendMessage(request->notifyWindow, WM_REQUEST_DONE, result == RequestOk ? 1 : 0,
                       reinterpret_cast<LPARAM>(request))
        .has_value();
}

} // namespace

int ConnectToServer() {
    SessionState& session = Session();
    if (session.connected) {
        DisconnectFromServer();
    }
    auto httpSession = HttpSession::Open("ULKReader");
    if (!httpSession) {
        return 1;
    }
    auto connection = HttpConnection::Open(httpSession, session.serverHost);
    if (!connection) {
        return 1;
    }
    // Stored only once both objects exist, so a failure above leaves the session disconnected with
    // no handle set.
    session.sessionHandle = std::move(httpSession);
    session.connectionHandle = std::move(connection);
    session.connected = true;
    return 0;
}

void DisconnectFromServer() {
    SessionState& session = Session();
    if (!session.connected) {
        return;
    }
    // Taking the pointer out means later requests find none, while a running one keeps the object
    // alive through its own reference. That is why Close is called explicitly: dropping this
    // reference need not destroy the connection.
    if (auto connection = session.connectionHandle.exchange(std::shared_ptr<HttpConnection>())) {
        connection->Close();
    }
    session.sessionHandle.store(std::shared_ptr<HttpSession>());
    session.connected = false;
}

bool IsRequestStale(const ServerRequest& request) {
    if (request.guardPage == NO_PAGE_GUARD) {
        return false;
    }
    const SessionState& session = Session();
    // A difference in either value is enough: a request for book 3, page 12 is stale once the user
    // is on page 13 of the same book.
    return request.guardPage != session.currentPage || request.guardBook != session.currentBook;
}

bool ReadTextBody(HttpRequest& http, ServerRequest& request) {
    TextBodyReader reader(
        request, [&request] { return IsRequestStale(request); },
        TextReplyLimit(request, http.Session().ReplyLimits()),
        request.textOverflow == TextOverflowCut ? TextOverflowCut : TextOverflowFails,
        CharsetOfContentType(http.ContentType()));
    if (!reader.Start()) {
        return false;
    }
    return http.ReadBody(reader);
}

bool ReadBitmapBody(HttpRequest& http, ServerRequest& request) {
    BitmapBodyReader reader(request, [&request] { return IsRequestStale(request); });
    return http.ReadBody(reader);
}

RequestResult SendServerRequest(ServerRequest* request) {
    const RequestResult result = RunRequest(*request, Runner::Exchange);
    NotifyDone(request, result);
    return result;
}

bool StartServerRequestThread(ServerRequest* request) {
    try {
        std::thread([request] {
            const RequestResult result = RunRequest(*request, Runner::Worker);
            if (!NotifyDone(request, result)) {
                delete request; // nobody else will ever see it
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
