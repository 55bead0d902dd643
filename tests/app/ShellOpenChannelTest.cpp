/*
 * Hands a file path to a listening reader over a named channel, with both ends in one test
 * process. The listener lives on the main thread and Forward runs on a second one, so events are
 * pumped until the future is ready. Names are random, which keeps parallel runs apart.
 */
#include "app/ShellOpenChannel.h"

#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QUuid>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString UniqueName() {
    return QStringLiteral("ulk-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs the event loop until the forwarding thread is done; no sleeping.
bool PumpUntil(std::future<bool>& future) {
    // A zero wait merely polls. Blocking on the future here would keep this thread from serving
    // the channel that the forwarder is talking to.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return future.get();
}

// Each test has an application object of its own for its event loop.
class ShellOpenChannelTest : public ::testing::Test {
protected:
    TestApplication<QCoreApplication> application_;
};

} // namespace

TEST_F(ShellOpenChannelTest, RunningReaderReceivesForwardedPath) {
    const QString name = UniqueName();
    ShellOpenChannel channel(name);
    ASSERT_TRUE(channel.Listen());
    QStringList received;
    QObject::connect(&channel, &ShellOpenChannel::openRequested,
                     [&](const QString& path) { received << path; });

    // The async policy is required: a deferred task would not start until get(), and PumpUntil
    // would loop for ever.
    auto forwarded = std::async(std::launch::async, [&] {
        return ShellOpenChannel::Forward(name, QStringLiteral("/books/caf\u00e9 1.ulk"));
    });
    EXPECT_TRUE(PumpUntil(forwarded));
    // One more pass delivers a request that is still queued when Forward has already returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QStringList{QStringLiteral("/books/caf\u00e9 1.ulk")});
}

TEST_F(ShellOpenChannelTest, SecondReaderDoesNotTakeOverAndNobodyListeningMeansNoForward) {
    const QString name = UniqueName();
    EXPECT_FALSE(ShellOpenChannel::Forward(name, QStringLiteral("/a.ulk"), 200));
    ShellOpenChannel first(name);
    ASSERT_TRUE(first.Listen());
    ShellOpenChannel second(name);
    EXPECT_FALSE(second.Listen());
}

TEST_F(ShellOpenChannelTest, PathWithLineFeedIsNotForwarded) {
    EXPECT_FALSE(ShellOpenChannel::Forward(UniqueName(), QStringLiteral("/a\nb.ulk"), 200));
}
