#include "ServerRequestLayer.h"

#include "HttpConnection.h"
#include "HttpRequest.h"
#include "HttpSession.h"
#include "LibraryUrls.h"
#include "TextBodyReader.h"
#include "platform/Messaging.h"
#include "session/SessionState.h"

#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// The body of every POST; the text itself travels in the X-Text header.
constexpr std::string_view kPostBody = "\r\nNote Data\r\n";

std::string_view PostText(const ServerRequest& request) {
    if (request.body == nullptr || request.bodyLength <= 0) {
        return {};
    }
    // Up to the terminating zero, but never past bodyLength.
    const char* text = static_cast<const char*>(request.body);
    return {text, strnlen(text, static_cast<std::size_t>(request.bodyLength))};
}

RequestResult RunOnConnection(ServerRequest& request, std::shared_ptr<HttpConnection> connection) {
    const auto http = HttpRequest::Open(std::move(connection), request.verb, request.url);
    if (!http) {
        return RequestOpenFailed;
    }
    if (IsRequestStale(request)) {
        return RequestNotSent;
    }
    if (request.IsPost()) {
        if (!http->AddHeader("X-Text: " + FormatXTextValue(PostText(request))) ||
            !http->Send(kPostBody)) {
            return RequestPostFailed;
        }
    } else if (!http->Send()) {
        return RequestGetFailed;
    }
    const auto status = http->StatusCode();
    if (!status) {
        return RequestNoStatus;
    }
    if (*status == 404) {
        return RequestNotFound;
    }
    if (*status != 200) {
        return RequestHttpError;
    }
    if (request.IsPost()) {
        return RequestOk;
    }
    switch (request.bodyKind) {
    case BodyNone:
        return RequestOk;
    case BodyText:
        return ReadTextBody(*http, request) ? RequestOk : RequestReadFailed;
    case BodyBitmap:
        return ReadBitmapBody(*http, request) ? RequestOk : RequestReadFailed;
    default:
        return RequestReadFailed;
    }
}

// Steps up to closing the request; the message is sent by the callers.
RequestResult RunRequest(ServerRequest& request) {
    SessionState& session = Session();
    // A reference of our own: disconnecting cannot free it under us.
    std::shared_ptr<HttpConnection> connection = session.connectionHandle.load();
    if (!session.connected || !connection || !session.sessionHandle.load()) {
        return RequestNotSent;
    }
    return RunOnConnection(request, std::move(connection));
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
    return request.guardPage != session.currentPage || request.guardBook != session.currentBook;
}

bool ReadTextBody(HttpRequest& http, ServerRequest& request) {
    TextBodyReader reader(request, [&request] { return IsRequestStale(request); });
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
    const RequestResult result = RunRequest(*request);
    NotifyDone(request, result);
    return result;
}

bool StartServerRequestThread(ServerRequest* request) {
    try {
        std::thread([request] {
            const RequestResult result = RunRequest(*request);
            if (!NotifyDone(request, result)) {
                delete request; // nobody else will ever see it
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
