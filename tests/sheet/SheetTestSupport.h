#pragma once

#include "platform/MainWindow.h"
#include "platform/MessageWindow.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QCoreApplication>
#include <QtTest/QTest>
#include <string>
#include <vector>

// The texts of the message boxes shown so far, in order.
inline std::vector<std::string> TextsShown(const MessageBoxRecorder& boxes) {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Shown()) {
        texts.push_back(box.text.toStdString());
    }
    return texts;
}

// A user's double click: a click, then the press that the platform reports
// as a double click (an item view answers a double click only on the item
// it saw pressed).
inline void DoubleClick(QWidget* viewport, QPoint at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// Stands in for the main window: keeps every message it receives, so a test
// can tell what the sheet's pages posted to it.
class RecordingMainWindow : public MessageWindow {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    RecordingMainWindow() : previous_(MainWindow()) { SetMainWindow(Handle()); }
    ~RecordingMainWindow() override { SetMainWindow(previous_); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received_.push_back({message, wParam, lParam});
        return 1;
    }

    const std::vector<Message>& Received() const { return received_; }

    // Runs the event loop until count messages have come (a failure guard
    // of ten seconds, never a wait for something to happen by itself).
    bool WaitForMessages(std::size_t count) {
        return QTest::qWaitFor([&] { return received_.size() >= count; }, 10000);
    }

    // The pages of the WM_GOTO_PAGE messages received so far, each checked
    // to keep the current book.
    std::vector<int> PagesAskedFor() const {
        std::vector<int> pages;
        for (const Message& message : received_) {
            if (message.message == WM_GOTO_PAGE && message.lParam == 0) {
                pages.push_back(static_cast<int>(message.wParam));
            }
        }
        return pages;
    }

private:
    WindowHandle previous_;
    std::vector<Message> received_;
};
