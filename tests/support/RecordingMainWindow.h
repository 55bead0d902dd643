#pragma once

#include "platform/MainWindow.h"
#include "platform/MessageWindow.h"
#include "platform/WindowMessages.h"

#include <QtTest/QTest>
#include <vector>

// Stands in for the main frame while it lives: keeps every message sent or
// posted to MainWindow() and answers 1, so a test can tell what a pane, a
// sheet page or a dialog asked the frame to do.
class RecordingMainWindow : public MessageWindow {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        friend bool operator==(const Message&, const Message&) = default;
    };

    RecordingMainWindow() : previous_(MainWindow()) { SetMainWindow(Handle()); }
    ~RecordingMainWindow() override {
        SetMainWindow(previous_);
        ReleaseHandle();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received_.push_back({message, wParam, lParam});
        return 1;
    }

    const std::vector<Message>& Received() const { return received_; }

    // Runs the event loop until count messages in all have come (a failure
    // guard of ten seconds, never a wait for something to happen by itself).
    bool WaitForMessages(std::size_t count) {
        return QTest::qWaitFor([&] { return received_.size() >= count; }, 10000);
    }

    // The pages of the WM_GOTO_PAGE messages received so far that keep the
    // current book.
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
