#pragma once

#include "RequestDecoder.h"

#include <memory>
#include <string>
#include <string_view>

namespace ulklibrary {

struct Reply {
    unsigned status = 200;
    std::string body;
    // When set, the body instead: shared bytes sent without a copy.
    std::shared_ptr<const std::string> sharedBody;
    bool bitmap = false;    // image/bmp rather than Windows-1252 text
    std::string_view allow; // the Allow header of a 405; empty for other replies

    std::string_view Body() const { return sharedBody ? *sharedBody : body; }
};

// What the HTTP layer hands decoded requests to; it knows nothing of HTTP.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;

    // Runs one request; clientAddress names the peer for login backoff.
    virtual Reply Handle(const Request& request, std::string_view clientAddress) = 0;

    // True when handling may take long (a password check, a search), so the
    // HTTP layer runs it off its network threads.
    virtual bool MayBlock(const Request& request) const = 0;
};

} // namespace ulklibrary
