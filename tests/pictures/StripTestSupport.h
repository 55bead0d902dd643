#pragma once

#include "net/ServerRequest.h"
#include "notes/CNoteView.h"
#include "notes/NoteKey.h"
#include "platform/MessageWindow.h"
#include "platform/Messaging.h"
#include "session/SessionState.h"

#include <QTest>
#include <cstring>
#include <functional>
#include <string>

// Routes the pictures' note messages to the note pane as the main window
// does: the key is the session's book and page and the picture's index.
class FrameStandIn : public MessageWindow {
public:
    explicit FrameStandIn(CNoteView& notes) : notes_(notes) {}

    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override {
        if (message != WM_SHOW_NOTE && message != WM_NEW_NOTE && message != WM_DELETE_NOTE)
            return 0;
        const NoteKey key{Session().currentBook, Session().currentPage,
                          static_cast<std::int32_t>(lParam)};
        return SendMessage(notes_.Handle(), message, reinterpret_cast<WPARAM>(&key), lParam)
            .value_or(0);
    }

private:
    CNoteView& notes_;
};

// A finished GetPictureHeaders request as the layer hands it to the strip.
inline ServerRequest* DeliveredHeaders(const std::string& text, std::int32_t book,
                                       std::int32_t page) {
    auto* request = new ServerRequest();
    request->bodyKind = BodyText;
    auto* body = new char[text.size() + 1];
    std::memcpy(body, text.c_str(), text.size() + 1);
    request->body = body;
    request->bodyLength = static_cast<std::int32_t>(text.size());
    request->guardBook = book;
    request->guardPage = page;
    return request;
}

// Runs the event loop until the condition holds; false after a generous
// bound (a failure guard, not a wait for time to pass).
inline bool RunUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 30000);
}
