#pragma once

#include "net/ServerRequest.h"
#include "notes/CNoteView.h"
#include "notes/NoteKey.h"
#include "pictures/CPictureView.h"
#include "platform/MainWindow.h"
#include "platform/MessageWindow.h"
#include "platform/Messaging.h"
#include "session/SessionState.h"

#include <QString>
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// Stands in for the main window's message pane while it lives: takes what
// the strip says through statusMessage and what its large views send as
// WM_PICTURE_MESSAGE to MainWindow().
class PictureMessages : public MessageWindow {
public:
    explicit PictureMessages(CPictureView& strip) : previous_(MainWindow()) {
        QObject::connect(&strip, &CPictureView::statusMessage, &receiver_,
                         [this](const QString& text) { Take(text); });
        SetMainWindow(Handle());
    }
    ~PictureMessages() override {
        SetMainWindow(previous_);
        ReleaseHandle();
    }

    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override {
        if (message == WM_PICTURE_MESSAGE && lParam != 0)
            Take(*reinterpret_cast<const QString*>(lParam));
        return 0;
    }

    // What the pane shows now; empty once the strip took its text back.
    const QString& Current() const { return current_; }
    // Every text shown, in order, without the emptyings.
    const std::vector<QString>& Shown() const { return shown_; }

private:
    void Take(const QString& text) {
        current_ = text;
        if (!text.isEmpty())
            shown_.push_back(text);
    }

    WindowHandle previous_;
    QString current_;
    std::vector<QString> shown_;
    QObject receiver_; // the connection's end: destroyed first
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
