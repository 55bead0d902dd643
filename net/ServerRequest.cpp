#include "ServerRequest.h"

#include "BitmapReply.h"

#include <cstring>

ServerRequest::~ServerRequest() {
    ReleaseBody();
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
    if (bodyKind == BodyText) {
        delete[] static_cast<char*>(body);
    } else {
        delete static_cast<BitmapReply*>(body);
    }
    body = nullptr;
    bodyLength = 0;
}

void ReleaseServerRequest(ServerRequest* request) {
    delete request;
}
