#pragma once

#include "BitmapBodyReader.h" // DibImageSize
#include "ServerRequest.h"

class HttpRequest;

// Every exchange with the library server goes through these operations. They
// use the connection held in Session() and report only result codes.

// Opens the session's connection to Session().serverHost ("host" or
// "host:port", port 80 by default), closing an open one first. Contacts
// nobody. 0 when connected, 1 when not (nothing is left open).
int ConnectToServer();

// Closes the connection if one is open. Requests still running fail at
// their next step and still send their message.
void DisconnectFromServer();

// Runs one request and returns its result; the record's failure, replyStatus
// and retryAfterSeconds say more. It runs under the session's short exchange
// limit (HttpTimeouts::exchangeTimeout), since the user-interface thread
// waits for it. When the record names a notifyWindow, sends it
// WM_REQUEST_DONE (wParam 1 for RequestOk, lParam the record) and waits until
// it was handled; after that the record is not touched again. Callable on
// the user-interface thread (the caller owns the record throughout) or on a
// worker (see StartServerRequestThread).
RequestResult SendServerRequest(ServerRequest* request);

// Starts a thread of its own for the request at once and returns; the thread
// is never joined. The request runs under the session's download limit for
// its body kind. The layer owns the record until WM_REQUEST_DONE is sent;
// when no window receives the message (none named, or it is gone) the layer
// deletes the record with its body. False when no thread could be started:
// the caller keeps the record and no message comes.
bool StartServerRequestThread(ServerRequest* request);

// The stale guard: the user has moved to another book or page than the one
// the request belongs to. Never stale with guardPage NO_PAGE_GUARD. A request
// looks before sending and on every wake while it waits (at least every
// 200 ms), and a stale one ends there, its connection closed, with
// FailureStale.
bool IsRequestStale(const ServerRequest& request);

// Read an open request's body into the record; used by SendServerRequest.
bool ReadTextBody(HttpRequest& http, ServerRequest& request);
bool ReadBitmapBody(HttpRequest& http, ServerRequest& request);
