/*
 * Tells apart the two meanings of a request's body pointer, text to send or a reply that was
 * delivered, and frees or hands over only the latter. HoldsDeliveredBody decides this from verb
 * and bodyKind, and the release and take methods ask it first.
 */
#include "ServerRequest.h"

#include "BitmapReply.h"

#include <cstring>

ServerRequest::~ServerRequest() {
    ReleaseBody();
}

void ServerRequest::SetPostText(const char* text, std::int32_t length) {
    verb = "POST";
    // The layer only reads a POST's body; the type is shared with delivered bodies.
    body = const_cast<char*>(text);
    bodyLength = length;
}

bool ServerRequest::IsPost() const {
    return verb != nullptr && std::strcmp(verb, "POST") == 0;
}

bool ServerRequest::HoldsDeliveredBody() const {
    return body != nullptr && !IsPost() && (bodyKind == BodyText || bodyKind == BodyBitmap);
}

void ServerRequest::ReleaseBody() {
    if (!HoldsDeliveredBody()) {
        return;
    }
    // bodyKind picks the delete that matches the allocation, so it must not change between
    // delivery and release.
    if (bodyKind == BodyText) {
        delete[] static_cast<char*>(body);
    } else {
        delete static_cast<BitmapReply*>(body);
    }
    body = nullptr;
    bodyLength = 0;
}

std::unique_ptr<char[]> ServerRequest::TakeTextBody() {
    if (!HoldsDeliveredBody() || bodyKind != BodyText) {
        return nullptr;
    }
    std::unique_ptr<char[]> text(static_cast<char*>(body));
    // Emptied so that the destructor does not free what the caller now owns.
    body = nullptr;
    bodyLength = 0;
    return text;
}

std::unique_ptr<BitmapReply> ServerRequest::TakeBitmapReply() {
    if (!HoldsDeliveredBody() || bodyKind != BodyBitmap) {
        return nullptr;
    }
    std::unique_ptr<BitmapReply> reply(static_cast<BitmapReply*>(body));
    body = nullptr;
    bodyLength = 0;
    return reply;
}

void ReleaseServerRequest(ServerRequest* request) {
    delete request;
}
