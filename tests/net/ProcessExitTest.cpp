/*
 * Runs the probe executable against a loopback server and checks that it ends normally with code 0
 * while one reply is stuck after 100 of its 5000 body bytes and another is complete. The newline
 * is sent only after both requests have arrived, so the exit really meets them.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QProcess>
#include <gtest/gtest.h>

#ifndef ULK_EXIT_PROBE
#error "ULK_EXIT_PROBE names the probe executable"
#endif

TEST(ProcessExit, RunningDownloadsNeitherCrashNorHangTheExit) {
    LoopbackHttpServer server;
    auto held = std::make_shared<ReplyGate>();
    ScriptedReply heldReply;
    heldReply.forTarget = "Page=1";
    heldReply.body = std::string(5000, 'h');
    heldReply.gate = held;
    heldReply.gateAfterBodyBytes = 100;
    server.QueueReply(heldReply);
    ScriptedReply doneReply;
    doneReply.forTarget = "Page=2";
    doneReply.body = "done";
    server.QueueReply(doneReply);

    QProcess probe;
    probe.start(QStringLiteral(ULK_EXIT_PROBE), {QString::fromStdString(server.HostAndPort())});
    ASSERT_TRUE(probe.waitForStarted(30'000));
    ASSERT_TRUE(server.WaitForRequests(2));
    probe.write("\n");
    probe.closeWriteChannel();
    // The limit only turns a hung exit into a failure.
    const bool finished = probe.waitForFinished(60'000);
    if (!finished) {
        probe.kill();
        probe.waitForFinished();
    }
    // Opened before the assertions, because a failed ASSERT_TRUE returns at once and would leave
    // the reply held.
    held->Open();
    ASSERT_TRUE(finished) << "the exit hung";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
}
