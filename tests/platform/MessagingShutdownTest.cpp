#include "platform/MessageWindow.h"
#include "platform/Messaging.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

class SilentWindow : public MessageWindow {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 1; }
};

} // namespace

// A download that finishes while the application is going away must not hang
// the exit: its send returns undelivered once the application object is gone.
TEST(MessagingShutdown, WorkerWaitingOnDestroyedApplicationReturnsUndelivered) {
    int argc = 1;
    char name[] = "messaging_shutdown";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    auto window = std::make_unique<SilentWindow>();
    std::optional<LRESULT> result = 42;
    std::thread worker(
        [&result, handle = window->Handle()] { result = SendMessage(handle, WM_REQUEST_DONE, 1); });
    // The event loop never runs: the queued send is only ended by shutdown.
    application.reset();
    worker.join();
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(SendMessage(window->Handle(), WM_REQUEST_DONE).has_value());
}
