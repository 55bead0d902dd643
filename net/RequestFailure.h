#pragma once

#include <cstdint>

// Why a request did not end well, beside the step its result code names: what
// the reader tells the user. The layer sets it on every failure.
enum RequestFailure : std::int32_t {
    FailureNone = 0,
    FailureNotConnected = 1, // not connected, or the connection was closed meanwhile
    FailureStale = 2,        // the user moved to another page: nobody waits for it
    FailureNotOpened = 3,    // the request could not be made (its URL, no client handle)
    FailureUnreachable = 4,  // no connection to the server, or it closed without answering
    FailureTimedOut = 5,     // the whole exchange took longer than its limit
    FailureStalled = 6,      // nothing arrived for the stall limit
    FailureClosedEarly = 7,  // the reply broke off before its end
    FailureStatus = 8,       // a status other than 200; ServerRequest::replyStatus says which
    FailureTooLarge = 9,     // the body is larger than the reader takes
    FailureUnreadable = 10,  // no status could be read, or the body is not what was asked for
    FailureOutOfMemory = 11,
};
