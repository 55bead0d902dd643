/*
 * Composes the message in two steps: the kind of failure picks a reason, and the reason then fills
 * the placeholder in the subject's string. Kinds that return from inside the switch bypass the
 * second step, so subjectId plays no part in their result.
 */
#include "RequestFailureText.h"

#include "net/ServerRequest.h"
#include "res/StringTable.h"

namespace {

QString StatusReason(std::int32_t status) {
    // 404 is answered without its number; 302 and 500 get different strings, but each is handed
    // the status to fill in.
    if (status == 404) {
        return LoadStringResource(IDS_REASON_NOT_FOUND);
    }
    if (status >= 300 && status < 400) {
        return LoadStringResource(IDS_REASON_REDIRECT).arg(status);
    }
    return LoadStringResource(IDS_REASON_STATUS).arg(status);
}

} // namespace

QString RequestFailureText(unsigned subjectId, const ServerRequest& request) {
    QString reason;
    switch (request.failure) {
    case FailureNone:
    case FailureStale:
        return {};
    case FailureNotConnected:
        return LoadStringResource(IDS_NOT_CONNECTED);
    case FailureOutOfMemory:
        return LoadStringResource(IDS_NOT_ENOUGH_MEMORY);
    case FailureNotOpened:
        reason = LoadStringResource(IDS_REASON_NOT_OPENED);
        break;
    case FailureUnreachable:
        reason = LoadStringResource(IDS_REASON_UNREACHABLE);
        break;
    case FailureTimedOut:
        reason = LoadStringResource(IDS_REASON_TIMED_OUT);
        break;
    case FailureStalled:
        reason = LoadStringResource(IDS_REASON_STALLED);
        break;
    case FailureClosedEarly:
        reason = LoadStringResource(IDS_REASON_CLOSED_EARLY);
        break;
    case FailureStatus:
        reason = StatusReason(request.replyStatus);
        break;
    case FailureTooLarge:
        reason = LoadStringResource(IDS_REASON_TOO_LARGE);
        break;
    // A kind without a case of its own joins this one, so a reason is looked up for it as well.
    case FailureUnreadable:
    default:
        reason = LoadStringResource(IDS_REASON_UNREADABLE);
        break;
    }
    return LoadStringResource(subjectId).arg(reason);
}
