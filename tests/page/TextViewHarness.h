#pragma once

// What the tests of the page pane need around it: a document to tell it of
// page changes as the frame does, a main window that records what it was
// sent, and ways to wait for its replies without guessing at timing.

#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextView.h"
#include "page/FixedTextMeasurer.h"
#include "platform/Document.h"
#include "platform/MainWindow.h"
#include "platform/MessageWindow.h"
#include "platform/Messaging.h"
#include "session/SessionState.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingMainWindow.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace textview_test {

// Failure guard only: every wait ends as soon as its state is reached.
constexpr int kWaitMilliseconds = 30000;

class PageDocument : public Document {
public:
    void Serialize(QDataStream&, bool) override {}
};

// Makes the page current and tells the views, as the frame's page
// navigation does: HOME_PAGE becomes book 0, page 0 with hint object 1.
inline void GoToPage(Document& document, std::int32_t page, std::int32_t book = 0) {
    SessionState& session = Session();
    session.currentPage = page;
    if (book != 0)
        session.currentBook = book;
    if (page == HOME_PAGE) {
        session.currentPage = 0;
        session.currentBook = 0;
        document.UpdateAllViews(nullptr, 0, 1);
        return;
    }
    document.UpdateAllViews(nullptr, session.currentPage, session.currentBook);
}

// Counts the view's handled replies from its creation on.
class ReplyCounter {
public:
    explicit ReplyCounter(CHTMLTextView& view) : spy_(&view, &CHTMLTextView::replyHandled) {}
    int Count() const { return static_cast<int>(spy_.count()); }
    // Runs the event loop until count replies in all were handled.
    bool WaitFor(int count) {
        return QTest::qWaitFor([&] { return spy_.count() >= count; }, kWaitMilliseconds);
    }

private:
    QSignalSpy spy_;
};

// A page pane on screen, connected to a library, in a document as the frame
// puts it, with the frame and its message boxes recorded. Characters are 10
// pixels wide, body lines 20 and second-level headings 30 pixels high, so
// that drags land on known characters.
class TextViewTest : public testing::Test {
protected:
    // Connects the session as the user, with no page yet, and shows the pane.
    void ConnectAndShow(const std::string& host, const std::string& user,
                        const std::string& password, std::int32_t book, QSize size) {
        SessionState& session = Session();
        session.serverHost = host;
        session.userName = user;
        session.password = password;
        session.currentBook = book;
        session.currentPage = -1;
        ASSERT_EQ(ConnectToServer(), 0);
        view_ = std::make_unique<CHTMLTextView>(nullptr, std::make_unique<FixedTextMeasurer>());
        view_->resize(size);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        document_.AddView(view_.get());
        replies_.emplace(*view_);
    }

    void TearDown() override {
        if (view_)
            document_.RemoveView(view_.get());
        DisconnectFromServer();
    }

    MessageBoxRecorder boxes_;
    RecordingMainWindow frame_;
    PageDocument document_;
    std::unique_ptr<CHTMLTextView> view_;
    std::optional<ReplyCounter> replies_;
};

inline QImage Grab(CHTMLTextView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the highlights' yellow in the client area.
inline int YellowPixels(CHTMLTextView& view) {
    const QImage image = Grab(view);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
    return count;
}

// Drags with the left button from one client point to another.
inline void Drag(CHTMLTextView& view, QPoint from, QPoint to) {
    QWidget* client = view.viewport();
    QTest::mousePress(client, Qt::LeftButton, {}, from);
    QTest::mouseMove(client, to);
    QTest::mouseRelease(client, Qt::LeftButton, {}, to);
}

} // namespace textview_test
