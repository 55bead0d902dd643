/*
 * Sends one text request, hands out its reply, reports a failure to the user and posts a page
 * change to the main window. The steps share the caller's request record: RequestLibraryText fills
 * and sends it, and ReplyText reads the body from it.
 */
#include "SheetRequests.h"

#include "net/ServerRequestLayer.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"

#include <utility>

RequestResult RequestLibraryText(ServerRequest& request, std::string url) {
    request.url = std::move(url);
    request.bodyKind = BodyText;
    request.guardPage = NO_PAGE_GUARD;
    return SendServerRequest(&request);
}

std::string_view ReplyText(const ServerRequest& request) {
    // A negative length must stop here, as the cast below would make it a huge size.
    if (!request.HoldsDeliveredBody() || request.bodyKind != BodyText || request.bodyLength < 0) {
        return {};
    }
    // The view borrows the record's body and is good no longer than that body.
    return {static_cast<const char*>(request.body), static_cast<std::size_t>(request.bodyLength)};
}

bool RequestSucceeded(QWidget* owner, RequestResult result, const QString& notFoundMessage) {
    if (result == RequestOk) {
        return true;
    }
    ShowMessageBox(owner,
                   result == RequestNotFound ? notFoundMessage
                                             : QStringLiteral("Error when connect to the library"),
                   MB_OK);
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
