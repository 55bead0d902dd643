/*
 * Runs the sheet pages' library requests and reports how they went. RequestLibraryRows sets a size
 * cut and hands over to RequestLibraryText, which fills in the rest and sends. RequestSucceeded
 * turns a failed result into a message box, and ReplyText gives a view of the delivered body.
 */
#include "SheetRequests.h"

#include "ReplyLimits.h"
#include "net/HttpSession.h"
#include "net/ServerRequestLayer.h"
#include "page/RequestFailureText.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"

#include <utility>

// The layer takes no more of a reply than its own limit: a larger cut could
// never be asked for.
static_assert(kSheetReplyBytes <= HttpReplyLimits{}.maxTextBytes);

RequestResult RequestLibraryText(ServerRequest& request, std::string url) {
    request.url = std::move(url);
    request.bodyKind = BodyText;
    request.guardPage = NO_PAGE_GUARD;
    return SendServerRequest(&request);
}

RequestResult RequestLibraryRows(ServerRequest& request, std::string url) {
    // Set before the call below, which sends the record before it returns.
    request.maxTextBytes = kSheetReplyBytes;
    request.textOverflow = TextOverflowCut;
    return RequestLibraryText(request, std::move(url));
}

std::string_view ReplyText(const ServerRequest& request) {
    // A negative length is turned away here, as the cast below would make it a huge size.
    if (!request.HoldsDeliveredBody() || request.bodyKind != BodyText || request.bodyLength < 0) {
        return {};
    }
    return {static_cast<const char*>(request.body), static_cast<std::size_t>(request.bodyLength)};
}

bool RequestSucceeded(QWidget* owner, const ServerRequest& request, RequestResult result,
                      unsigned failureSubjectId, const QString& notFoundMessage) {
    if (result == RequestOk) {
        return true;
    }
    QString message;
    if (result == RequestNotFound) {
        message = notFoundMessage;
    } else if (request.failure != FailureNotConnected && request.failure != FailureUnreachable) {
        message = RequestFailureText(failureSubjectId, request);
    }
    // Still empty for the two no-connection failures, or when the text chosen above is itself
    // empty, so the box never opens blank.
    if (message.isEmpty()) {
        message = QStringLiteral("Error when connect to the library");
    }
    ShowMessageBox(owner, message, MB_OK);
    return false;
}

QString TextNotFoundMessage(const QString& text) {
    return QStringLiteral("Cannot find the string: %1").arg(text);
}

void PostGoToPage(std::int32_t page) {
    // The frame reads the page back as a signed number.
    PostMessage(MainWindow(), WM_GOTO_PAGE, static_cast<WPARAM>(static_cast<std::intptr_t>(page)),
                0);
}
