/*
 * Checks how messages reach windows when they are sent or posted from the user interface thread
 * and from workers. The application is created and messaging attached to it before any test runs.
 * RecordingWindow notes what arrives and on which thread, while PumpUntilReady keeps events
 * flowing so that a worker blocked in a send can get its answer. Several tests keep a handle after
 * its window has gone and expect an empty result or false.
 */
#include "platform/Messaging.h"

#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Records every message with the thread it arrived on.
class RecordingWindow : public MessageWindow {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool onUserInterfaceThread;
    };

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam, QThread::currentThread() == qApp->thread()});
        if (onMessage) {
            onMessage();
        }
        // The reply depends on wParam, so a test can tell a handler's answer from a default one:
        // wParam 3 gives 30 and wParam 1 gives 10.
        return static_cast<LRESULT>(wParam) * 10;
    }

    std::vector<Received> received;
    // Runs inside the handler, after the message has been recorded; when left empty it is skipped.
    std::function<void()> onMessage;
};

// Runs the event loop until the future is ready, so a worker's send can be
// handled; no sleeping involved.
template <typename T> T PumpUntilReady(std::future<T>& future) {
    // The zero timeout only polls. Blocking on the future here would deadlock, because the
    // worker's send waits for a handler that this same thread has to run.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return future.get();
}

} // namespace

TEST(Messaging, SendOnUserInterfaceThreadCallsHandlerAtOnce) {
    RecordingWindow window;
    auto result = SendMessage(window.Handle(), WM_GOTO_PAGE, 3, 4);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 30);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].message, WM_GOTO_PAGE);
    EXPECT_EQ(window.received[0].lParam, 4);
}

TEST(Messaging, SendFromWorkerBlocksUntilHandledOnUserInterfaceThread) {
    RecordingWindow window;
    std::atomic<bool> returned{false};
    std::promise<std::optional<LRESULT>> sent;
    auto future = sent.get_future();
    // Runs while the worker is still inside its send. If the send came back before the handler had
    // finished, returned could already be true here.
    window.onMessage = [&] { EXPECT_FALSE(returned.load()); };
    std::thread worker([&, handle = window.Handle()] {
        auto result = SendMessage(handle, WM_REQUEST_DONE, 1, 77);
        returned = true;
        sent.set_value(result);
    });
    auto result = PumpUntilReady(future);
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 10);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(window.received[0].onUserInterfaceThread);
}

TEST(Messaging, MessageToVanishedWindowIsNotDelivered) {
    WindowHandle stale;
    {
        RecordingWindow window;
        stale = window.Handle();
        EXPECT_TRUE(IsWindow(stale));
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(SendMessage(stale, WM_REQUEST_DONE).has_value());
    EXPECT_FALSE(PostMessage(stale, WM_REQUEST_DONE));

    // The same stale handle used from another thread: this send must also end without a value
    // instead of leaving the worker blocked.
    std::promise<std::optional<LRESULT>> sent;
    auto future = sent.get_future();
    std::thread worker([&] { sent.set_value(SendMessage(stale, WM_REQUEST_DONE, 1)); });
    EXPECT_FALSE(PumpUntilReady(future).has_value());
    worker.join();
}

TEST(Messaging, WindowDestroyedWhileWorkerWaitsIsNotDelivered) {
    auto window = std::make_unique<RecordingWindow>();
    const WindowHandle handle = window->Handle();
    std::promise<std::optional<LRESULT>> sent;
    auto future = sent.get_future();
    std::promise<void> queued;
    std::thread worker([&] {
        // Signalled before the send, since the send may block and could not report its own start.
        queued.set_value();
        sent.set_value(SendMessage(handle, WM_REQUEST_DONE, 1));
    });
    queued.get_future().wait();
    // The worker may or may not have queued its send yet; either way it must
    // learn that nothing was delivered once the window is gone.
    window.reset();
    EXPECT_FALSE(PumpUntilReady(future).has_value());
    worker.join();
}

TEST(Messaging, PostQueuesInOrderAndSkipsWindowsGoneMeanwhile) {
    RecordingWindow kept;
    auto dropped = std::make_unique<RecordingWindow>();
    EXPECT_TRUE(PostMessage(kept.Handle(), WM_GOTO_PAGE, 1));
    EXPECT_TRUE(PostMessage(dropped->Handle(), WM_GOTO_PAGE, 2));
    EXPECT_TRUE(PostMessage(kept.Handle(), WM_DESELECT_PICTURE, 3));
    EXPECT_TRUE(kept.received.empty()) << "posting must not deliver at once";
    // Message 2 is already queued when its window goes, so it must be dropped without disturbing
    // messages 1 and 3 around it.
    dropped.reset();
    QCoreApplication::processEvents();
    ASSERT_EQ(kept.received.size(), 2u);
    EXPECT_EQ(kept.received[0].wParam, 1u);
    EXPECT_EQ(kept.received[1].message, WM_DESELECT_PICTURE);
}

TEST(Messaging, HandlerMayDestroyAnotherWindow) {
    RecordingWindow first;
    auto second = std::make_unique<RecordingWindow>();
    const WindowHandle secondHandle = second->Handle();
    // The second window dies while the first is still handling its message; the send to the first
    // must nevertheless return a result.
    first.onMessage = [&] { second.reset(); };
    EXPECT_TRUE(SendMessage(first.Handle(), WM_SAVE_CHANGES).has_value());
    EXPECT_FALSE(SendMessage(secondHandle, WM_SAVE_CHANGES).has_value());
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    AttachMessagingToApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
