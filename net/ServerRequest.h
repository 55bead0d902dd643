#pragma once

#include "RequestFailure.h"
#include "platform/WindowHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct BitmapReply;

// What to do with the body of a GET's reply.
enum ServerRequestBodyKind : std::int32_t {
    BodyNone = 0,   // not read
    BodyText = 1,   // read as text: body becomes a zero-terminated char buffer
    BodyBitmap = 2, // read as a bitmap file: body becomes a BitmapReply
};

// What a text reply longer than its request's limit becomes.
enum TextOverflow : std::int32_t {
    TextOverflowFails = 0, // the request fails (FailureTooLarge): a page must come whole
    TextOverflowCut = 1,   // the first maxTextBytes bytes are delivered and textCut is set
};

// The page value of a request that is never stale.
constexpr std::int32_t NO_PAGE_GUARD = -2;

// Result of one request; also what a worker thread's request ends with.
enum RequestResult : int {
    RequestOk = 0,
    RequestNotSent = 1,    // not connected, or stale before sending: nothing went out
    RequestOpenFailed = 2, // the request could not be opened
    RequestPostFailed = 3,
    RequestGetFailed = 4,
    RequestReadFailed = 5, // body failed, empty, malformed, stale while reading, out of memory
    RequestNoStatus = 6,   // a reply came but its status could not be read
    RequestHttpError = 7,  // a status other than 200 and 404
    RequestNotFound = 404, // the server's "no"
};

// One request to the library server. Callers may derive to append fields of
// their own; the layer hands the same object back.
//
// Ownership: a record run directly belongs to its caller. A record started
// on a worker thread belongs to the layer until WM_REQUEST_DONE has been
// sent, then to the receiving window. When no window receives it (none named,
// or the window is gone), the layer deletes it.
//
// Deleting a record releases a body the layer delivered (text buffer or
// BitmapReply); take the body first to keep it. A POST's body is the
// caller's text and is never released here.
struct ServerRequest {
    const char* verb = nullptr; // null: GET; "POST" (exactly) sends a body
    std::string url;            // path and query, e.g. "/ULKLibrary.dll?GetPage?Book=3&Page=12"
    std::int32_t bodyKind = BodyNone;
    void* body = nullptr;        // POST: the text to send; after a read: what was delivered
    std::int32_t bodyLength = 0; // POST: bytes of body; after a read: text bytes or image size
    WindowHandle notifyWindow;   // receives WM_REQUEST_DONE; null: no message
    std::int32_t guardBook = 0;
    std::int32_t guardPage = NO_PAGE_GUARD;
    // A bitmap reply's largest size: bytes of its pixel memory, and of the
    // 32-bit image painting makes of it, each. A larger one fails as
    // FailureTooLarge before anything is allocated for its pixels. 0: only
    // the bitmap's own limit (DeviceIndependentBitmap::kMaxPixelBytes).
    std::uint32_t maxBitmapBytes = 0;
    // A text reply's limit in bytes: 0 takes the session's
    // (HttpReplyLimits::maxTextBytes), which no request goes beyond.
    std::size_t maxTextBytes = 0;
    std::int32_t textOverflow = TextOverflowFails; // a TextOverflow
    // Filled in by the layer as the request runs.
    RequestFailure failure = FailureNone; // why it failed; FailureNone on success
    std::int32_t replyStatus = 0;         // the reply's status; 0 when none was read
    std::int32_t retryAfterSeconds = -1;  // the reply's Retry-After in whole seconds; -1 without
    bool textCut = false; // the text delivered is the start of a longer reply (TextOverflowCut)

    ServerRequest() = default;
    ServerRequest(const ServerRequest&) = delete;
    ServerRequest& operator=(const ServerRequest&) = delete;
    virtual ~ServerRequest();

    // Makes the record a POST of text (zero-terminated, length bytes, kept
    // alive by the caller until the request has run).
    void SetPostText(const char* text, std::int32_t length);
    bool IsPost() const;
    // True when body holds a text buffer or BitmapReply that the layer delivered.
    bool HoldsDeliveredBody() const;
    // Releases a delivered body and empties body and bodyLength.
    void ReleaseBody();
    // Hand a delivered body over to the caller and empty body and
    // bodyLength; null when no body of that kind was delivered.
    std::unique_ptr<char[]> TakeTextBody();
    std::unique_ptr<BitmapReply> TakeBitmapReply();
};

// Releases a record and the body it was delivered; what a WM_REQUEST_DONE
// handler calls when it is done with the record.
void ReleaseServerRequest(ServerRequest* request);
