#pragma once

#include "RequestDecoder.h"
#include "server/common/KeptBytes.h"

#include <functional>
#include <string>
#include <string_view>

namespace ulklibrary {

struct Reply {
    unsigned status = 200;
    std::string body;
    // When set, the body instead: kept bytes sent without a copy.
    KeptBytes kept;
    bool bitmap = false; // image/bmp rather than text
    // A text body is UTF-8, which the HTTP layer writes in the client's
    // charset; true when the handler gave it in Windows-1252 already, for a
    // client of that code page (a page kept in that form, so that it is not
    // converted again at every send).
    bool windows1252 = false;
    std::string_view allow; // the Allow header of a 405; empty for other replies
    // The Retry-After header, in seconds, of a 429 from the login back-off;
    // 0 for none.
    unsigned retryAfterSeconds = 0;

    std::string_view Body() const { return kept ? kept.bytes : body; }
};

// Where the HTTP layer runs a request. Password checks have a pool of
// their own, so that a flood of logins (each an argon2id hash) never makes
// a search or a page turn wait behind it.
enum class Work {
    Quick,         // on the network thread: nothing slower than a page read
    Blocking,      // may take long (a search, a store write): the worker pool
    PasswordCheck, // may hash a password: the password pool, with a bounded queue
    // Starts on the network thread and is answered later, from another
    // thread (a store write waiting for its commit): see HandleLater.
    Deferred,
};

// What the HTTP layer hands decoded requests to; it knows nothing of HTTP.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;

    // Runs one request; clientAddress names the peer for login backoff.
    virtual Reply Handle(const Request& request, std::string_view clientAddress) = 0;

    // Where the request runs; asked on a network thread, so it must be quick.
    virtual Work WorkOf(const Request& request) const = 0;

    // For Work::Deferred: starts the request, as quick as a Quick one, and
    // calls answer exactly once, from any thread, with its reply. It throws
    // nothing: a failure is answered.
    using Answer = std::function<void(Reply)>;
    virtual void HandleLater(const Request& request, std::string_view clientAddress,
                             Answer answer) {
        answer(Handle(request, clientAddress));
    }
};

} // namespace ulklibrary
