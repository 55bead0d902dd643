// The page pane in the main window against a hostile library: every failed
// download of the page asked for ends within its limit and says why in the
// status bar's message pane, never "Ready" over a page that did not come.

#include "RecordingPanes.h"
#include "net/HttpSession.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "page/CHTMLTextView.h"
#include "page/FixedTextMeasurer.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestTimeouts.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

// Failure guard only: every wait ends as soon as the replies are handled.
// Shorter than every long limit below, so a row that ends shows that its
// own short limit ended it.
constexpr int kWaitMilliseconds = 30'000;
constexpr std::size_t kTextLimit = 64 * 1024;

const HttpTimeouts kShortTotal = test::WithShortLimit(&HttpTimeouts::textDownloadTimeout);
const HttpTimeouts kShortStall = test::WithShortLimit(&HttpTimeouts::stallTimeout);
// For rows that test neither limit.
const HttpTimeouts kNoShortLimit = test::LongTimeouts();

ScriptedReply Reply(int status, std::string body = "<P>text") {
    ScriptedReply reply;
    reply.forTarget = "?GetPage?";
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ScriptedReply Drip() {
    ScriptedReply reply = Reply(200, "<P>");
    reply.dripEvery = std::chrono::milliseconds(10);
    return reply;
}

ScriptedReply Redirect() {
    ScriptedReply reply = Reply(302, "");
    reply.headers.emplace_back("Location", "http://127.0.0.2:1/ULKLibrary.dll?GetPage?Book=1");
    return reply;
}

ScriptedReply Cut(ScriptedReply reply, std::size_t after) {
    reply.cutAfter = after;
    return reply;
}

ScriptedReply Raw(std::string bytes) {
    ScriptedReply reply = Reply(200);
    reply.raw = std::move(bytes);
    return reply;
}

class PageFailureTest : public ::testing::Test {
protected:
    PageFailureTest() {
        SessionState& session = Session();
        session.serverHost = server_.HostAndPort();
        session.userName = "anna";
        session.password = "pw";
        session.currentBook = 0;
        session.currentPage = -1;
    }
    ~PageFailureTest() override {
        frame_.reset();
        DisconnectFromServer();
        SetHttpTimeouts(HttpTimeouts{});
        SetHttpReplyLimits(HttpReplyLimits{});
    }

    // Connects under the limits and shows the frame with a real page pane.
    void Start(const HttpTimeouts& timeouts) {
        SetHttpTimeouts(timeouts);
        SetHttpReplyLimits({kTextLimit});
        ASSERT_EQ(ConnectToServer(), 0);
        MainFramePanes panes = RecordingPanes(log_);
        panes.pageText = [](QWidget* parent) {
            return new CHTMLTextView(parent, std::make_unique<FixedTextMeasurer>());
        };
        frame_ = std::make_unique<CMainFrame>(document_, panes);
        handled_.emplace(frame_->PageTextPane(), &CHTMLTextView::replyHandled);
    }

    // Goes to a page and waits until both its replies were handled.
    void GoToPage(std::int32_t page) {
        const qsizetype before = handled_->count();
        ASSERT_EQ(frame_->GoToPage(page, 1), 1);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return handled_->count() >= before + 2; }, kWaitMilliseconds));
    }

    QString Message() const {
        auto* pane = frame_->findChild<QLabel*>(QStringLiteral("messagePane"));
        return pane != nullptr ? pane->text() : QString();
    }

    void QueueHighlights(int status) {
        ScriptedReply highlights;
        highlights.forTarget = "?GetHighlightedText?";
        highlights.status = status;
        highlights.body = "\r\n";
        server_.QueueReply(highlights);
    }

    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    LoopbackHttpServer server_;
    PaneLog log_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_;
    std::optional<QSignalSpy> handled_;
};

struct HostilePage {
    const char* name;
    ScriptedReply reply; // to GetPage
    HttpTimeouts timeouts;
    // The reply goes silent for good after this many body bytes.
    std::optional<std::size_t> silentAfter;
    unsigned reasonId;
    int status; // the reason's %1; 0 for none
};

void PrintTo(const HostilePage& row, std::ostream* out) {
    *out << row.name;
}

class HostilePages : public PageFailureTest, public ::testing::WithParamInterface<HostilePage> {};

TEST_P(HostilePages, EndWithinTheirLimitAndSayWhyInTheStatusBar) {
    const HostilePage& row = GetParam();
    Start(row.timeouts);
    ScriptedReply reply = row.reply;
    // The page's two requests race each other to the server: the row's
    // reply must go to GetPage, whichever comes first.
    reply.forTarget = "?GetPage?";
    if (row.silentAfter) {
        reply.gate = std::make_shared<ReplyGate>(); // opened when the server stops
        reply.gateAfterBodyBytes = row.silentAfter;
    }
    server_.QueueReply(reply);
    QueueHighlights(200);
    GoToPage(3);

    EXPECT_FALSE(frame_->PageTextPane()->PageLoaded());
    QString reason = LoadStringResource(row.reasonId);
    if (row.status != 0)
        reason = reason.arg(row.status);
    EXPECT_EQ(Message(), LoadStringResource(IDS_PAGE_NOT_LOADED).arg(reason));
    EXPECT_EQ(server_.Requests().size(), 2u); // the redirect is not followed
    EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostilePages,
    ::testing::Values(
        HostilePage{"DripsForEver", Drip(), kShortTotal, std::nullopt, IDS_REASON_TIMED_OUT, 0},
        HostilePage{"StallsMidBody", Reply(200, std::string(3000, 's')), kShortStall, 10,
                    IDS_REASON_STALLED, 0},
        HostilePage{"ServerError", Reply(500), kNoShortLimit, std::nullopt, IDS_REASON_STATUS, 500},
        HostilePage{"RedirectToAnotherHost", Redirect(), kNoShortLimit, std::nullopt,
                    IDS_REASON_REDIRECT, 302},
        HostilePage{"NoSuchPage", Reply(404), kNoShortLimit, std::nullopt, IDS_REASON_NOT_FOUND, 0},
        HostilePage{"ClosedEarly", Cut(Reply(200, std::string(3000, 'c')), 1500), kNoShortLimit,
                    std::nullopt, IDS_REASON_CLOSED_EARLY, 0},
        HostilePage{"ClosedWithoutAnswering", Raw(""), kNoShortLimit, std::nullopt,
                    IDS_REASON_UNREACHABLE, 0},
        HostilePage{"Oversized", Reply(200, std::string(kTextLimit + 1, 'o')), kNoShortLimit,
                    std::nullopt, IDS_REASON_TOO_LARGE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Highlights that fail under a page that came say so; the next page that
// comes whole gives the pane back its idle message.
TEST_F(PageFailureTest, FailedHighlightsSaySoUntilTheNextPageComes) {
    Start(kNoShortLimit);
    server_.QueueReply(Reply(200));
    QueueHighlights(500);
    GoToPage(3);
    EXPECT_TRUE(frame_->PageTextPane()->PageLoaded());
    EXPECT_EQ(Message(), LoadStringResource(IDS_HIGHLIGHTS_NOT_LOADED)
                             .arg(LoadStringResource(IDS_REASON_STATUS).arg(500)));

    server_.QueueReply(Reply(200));
    QueueHighlights(200);
    GoToPage(4);
    EXPECT_TRUE(frame_->PageTextPane()->PageLoaded());
    EXPECT_EQ(Message(), LoadStringResource(IDS_IDLE_MESSAGE));
}

} // namespace
