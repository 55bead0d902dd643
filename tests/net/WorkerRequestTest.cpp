#include "net/HttpSession.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "platform/MessageWindow.h"
#include "session/SessionState.h"
#include "tests/support/BitmapFileBuilder.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>

namespace {

// Receives WM_REQUEST_DONE as a pane would, and owns the records it gets.
class DoneWindow : public MessageWindow {
public:
    struct Done {
        WPARAM wParam;
        ServerRequest* request;
        bool onUserInterfaceThread;
    };

    // Delivered records belong to the window, so tests may read them while it lives and must not
    // release them.
    ~DoneWindow() override {
        for (const Done& done : received) {
            ReleaseServerRequest(done.request);
        }
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_REQUEST_DONE) {
            // The thread is noted on arrival, since the record itself does not tell later where
            // the message was handled.
            received.push_back({wParam, reinterpret_cast<ServerRequest*>(lParam),
                                QThread::currentThread() == qApp->thread()});
        }
        return 0;
    }

    std::vector<Done> received;
};

// Runs the user-interface thread's event loop until the condition holds; the
// time limit only turns a hang into a failure.
bool PumpUntil(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// A record with a field of the caller's own that tells when it is deleted.
struct ObservedRequest : ServerRequest {
    // The destructor may run on another thread, so the test learns of it through a future and need
    // not touch the record again.
    std::promise<void> deleted;
    ~ObservedRequest() override { deleted.set_value(); }
};

class WorkerRequests : public testing::Test {
protected:
    void SetUp() override {
        Session().serverHost = server.HostAndPort();
        Session().currentBook = 1;
        Session().currentPage = 7;
        ASSERT_EQ(ConnectToServer(), 0);
    }
    void TearDown() override {
        DisconnectFromServer();
        SetHttpTimeouts(HttpTimeouts{});
    }

    // The record is the caller's until StartServerRequestThread takes it. The guards equal the
    // session's book and page from SetUp, so the request counts as current until a test changes
    // one of them.
    ServerRequest* PageRequest(WindowHandle window) {
        auto* request = new ServerRequest();
        request->url = FormatGetPageUrl(1, 7);
        request->bodyKind = BodyText;
        request->notifyWindow = window;
        request->guardBook = 1;
        request->guardPage = 7;
        return request;
    }

    // A reply that holds after its first bytes until the gate opens.
    std::shared_ptr<ReplyGate> QueueHeldReply() {
        ScriptedReply reply;
        reply.body = std::string(3000, 'p');
        reply.gate = std::make_shared<ReplyGate>();
        // Of the 3000 body bytes 100 go out at once and 2900 wait for the gate, which puts the
        // worker in the middle of its read.
        reply.gateAfterBodyBytes = 100;
        server.QueueReply(reply);
        return reply.gate;
    }

    LoopbackHttpServer server;
};

TEST_F(WorkerRequests, EachRequestReachesItsWindowOnceOnTheUserInterfaceThread) {
    ScriptedReply pageText;
    pageText.body = "page text";
    server.SetDefaultReply(pageText);
    DoneWindow window;
    std::set<ServerRequest*> started;
    for (int i = 0; i < 8; ++i) {
        ServerRequest* request = PageRequest(window.Handle());
        started.insert(request);
        ASSERT_TRUE(StartServerRequestThread(request));
    }
    ASSERT_TRUE(PumpUntil([&] { return window.received.size() == started.size(); }));
    std::set<ServerRequest*> delivered;
    for (const auto& done : window.received) {
        EXPECT_EQ(done.wParam, 1u);
        EXPECT_TRUE(done.onUserInterfaceThread);
        EXPECT_EQ(std::string(static_cast<const char*>(done.request->body)), "page text");
        delivered.insert(done.request);
    }
    // Comparing sets finds what the count misses: if one record came twice and another not at all,
    // received would still hold 8 entries, but delivered only 7.
    EXPECT_EQ(delivered, started);
}

TEST_F(WorkerRequests, NotConnectedStillSendsTheMessage) {
    // TearDown disconnects again afterwards, so DisconnectFromServer has to accept a second call.
    DisconnectFromServer();
    DoneWindow window;
    ServerRequest* request = PageRequest(window.Handle());
    ASSERT_TRUE(StartServerRequestThread(request));
    ASSERT_TRUE(PumpUntil([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received[0].wParam, 0u);
    EXPECT_EQ(window.received[0].request, request);
}

TEST_F(WorkerRequests, PageChangedBeforeSendingSendsNothing) {
    Session().currentPage = 8;
    DoneWindow window;
    ASSERT_TRUE(StartServerRequestThread(PageRequest(window.Handle())));
    ASSERT_TRUE(PumpUntil([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received[0].wParam, 0u);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WorkerRequests, PageChangedWhileReadingStopsTheRead) {
    const auto gate = QueueHeldReply();
    DoneWindow window;
    ASSERT_TRUE(StartServerRequestThread(PageRequest(window.Handle())));
    // Waiting until the server has the request proves that it was sent while its guard still
    // matched. Without this the worker might see page 8 before sending, and the test would only
    // repeat the previous one.
    ASSERT_TRUE(server.WaitForRequests(1));
    Session().currentPage = 8; // the user moves on while the page downloads
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received[0].wParam, 0u);
    EXPECT_EQ(window.received[0].request->body, nullptr);
}

TEST_F(WorkerRequests, DisconnectWhileReadingFailsTheRequestButStillSendsTheMessage) {
    const auto gate = QueueHeldReply();
    DoneWindow window;
    ASSERT_TRUE(StartServerRequestThread(PageRequest(window.Handle())));
    ASSERT_TRUE(server.WaitForRequests(1));
    // The connection has to go before the gate opens; otherwise the read could finish with success
    // first.
    DisconnectFromServer();
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received[0].wParam, 0u);
    EXPECT_EQ(window.received[0].request->body, nullptr);
}

TEST_F(WorkerRequests, WindowGoneBeforeTheMessageMakesTheLayerReleaseTheRecord) {
    const auto gate = QueueHeldReply();
    auto* request = new ObservedRequest();
    request->url = FormatGetPageUrl(1, 7);
    request->bodyKind = BodyText;
    // The future is taken before the start, because from then on the layer may delete the record
    // at any moment.
    std::future<void> deleted = request->deleted.get_future();
    {
        DoneWindow window;
        request->notifyWindow = window.Handle();
        ASSERT_TRUE(StartServerRequestThread(request));
        // The window may go only once the request is on its way; the closing brace then destroys
        // it while the reply is still held.
        ASSERT_TRUE(server.WaitForRequests(1));
    }
    gate->Open();
    // The text body read meanwhile goes with the record (the sanitizer run
    // would report it otherwise).
    EXPECT_EQ(deleted.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST_F(WorkerRequests, RequestWithoutWindowIsReleasedByTheLayer) {
    auto* request = new ObservedRequest();
    request->url = FormatGetPageUrl(1, 7);
    request->bodyKind = BodyText;
    std::future<void> deleted = request->deleted.get_future();
    ASSERT_TRUE(StartServerRequestThread(request));
    // This wait blocks the thread without running its event loop, so the release must not depend
    // on a message being handled here.
    EXPECT_EQ(deleted.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(server.Requests().size(), 1u);
}

struct PageTurnCase {
    const char* name;
    // How the server answers each page's request; the gate opens only when
    // the server stops.
    ScriptedReply (*reply)(std::shared_ptr<ReplyGate> neverOpened);
};

// Shows the row's name in test listings.
void PrintTo(const PageTurnCase& row, std::ostream* out) {
    *out << row.name;
}

ScriptedReply NeverAnswers(std::shared_ptr<ReplyGate> neverOpened) {
    ScriptedReply reply;
    reply.gate = std::move(neverOpened);
    return reply;
}

ScriptedReply SilentMidBody(std::shared_ptr<ReplyGate> neverOpened) {
    ScriptedReply reply;
    reply.body = std::string(3000, 'p');
    reply.gate = std::move(neverOpened);
    reply.gateAfterBodyBytes = 100;
    return reply;
}

// A byte every 100 ms: 1 KiB would take over 100 seconds.
ScriptedReply DripsSlowly(std::shared_ptr<ReplyGate>) {
    ScriptedReply reply;
    reply.dripEvery = std::chrono::milliseconds(100);
    return reply;
}

class PageTurns : public WorkerRequests, public testing::WithParamInterface<PageTurnCase> {};

// Holding PageDown against a server that never finishes a reply: the
// request of each page left ends once the user has moved on, whatever step
// it waits in and long before any limit (all are far beyond the test's
// wait), as stale, which panes drop without a word. So no thread or socket
// waits for a reply nobody will read.
TEST_P(PageTurns, EndTheRequestOfEveryPageLeft) {
    HttpTimeouts timeouts;
    timeouts.connectTimeout = timeouts.stallTimeout = timeouts.textDownloadTimeout =
        timeouts.pictureDownloadTimeout = timeouts.exchangeTimeout = std::chrono::minutes(10);
    SetHttpTimeouts(timeouts);
    ASSERT_EQ(ConnectToServer(), 0);
    constexpr std::size_t kPages = 6;
    const auto neverOpened = std::make_shared<ReplyGate>();
    for (std::size_t i = 0; i < kPages; ++i) {
        server.QueueReply(GetParam().reply(neverOpened));
    }
    DoneWindow window;
    for (std::size_t turn = 0; turn <= kPages; ++turn) {
        const auto page = static_cast<std::int32_t>(7 + turn);
        Session().currentPage = page; // the page before is left
        if (turn > 0) {
            ASSERT_TRUE(PumpUntil([&] { return window.received.size() == turn; }))
                << "the request of page " << page - 1 << " still runs";
            const DoneWindow::Done& done = window.received.back();
            EXPECT_EQ(done.request->guardPage, page - 1);
            EXPECT_EQ(done.wParam, 0u);
            EXPECT_EQ(done.request->failure, FailureStale);
            EXPECT_EQ(done.request->body, nullptr);
        }
        if (turn == kPages) {
            break;
        }
        ServerRequest* request = PageRequest(window.Handle());
        request->url = FormatGetPageUrl(1, page);
        request->guardPage = page;
        ASSERT_TRUE(StartServerRequestThread(request));
        ASSERT_TRUE(server.WaitForRequests(turn + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, PageTurns,
                         testing::Values(PageTurnCase{"NeverAnswered", NeverAnswers},
                                         PageTurnCase{"SilentMidBody", SilentMidBody},
                                         PageTurnCase{"DrippingSlowly", DripsSlowly}),
                         [](const testing::TestParamInfo<PageTurnCase>& info) {
                             return info.param.name;
                         });

struct DownloadLimit {
    const char* name;
    std::int32_t bodyKind;
    // Which total limit is short; every other limit is one the row never reaches.
    std::chrono::milliseconds HttpTimeouts::*shortLimit;
};

// Shows the row's name in test listings.
void PrintTo(const DownloadLimit& row, std::ostream* out) {
    *out << row.name;
}

class DownloadLimits : public WorkerRequests, public testing::WithParamInterface<DownloadLimit> {};

// A download on a worker runs under the download limit of its kind, not the
// user-interface thread's short one: a reply that drips for ever ends there.
TEST_P(DownloadLimits, EndAReplyThatNeverEnds) {
    HttpTimeouts timeouts;
    timeouts.connectTimeout = timeouts.stallTimeout = timeouts.textDownloadTimeout =
        timeouts.pictureDownloadTimeout = timeouts.exchangeTimeout = std::chrono::minutes(1);
    timeouts.*GetParam().shortLimit = std::chrono::milliseconds(300);
    SetHttpTimeouts(timeouts);
    ASSERT_EQ(ConnectToServer(), 0);
    ScriptedReply drip;
    drip.dripEvery = std::chrono::milliseconds(10);
    // A picture's headers, then its pixels one byte at a time.
    BitmapFileBuilder bitmap;
    bitmap.width = 1000;
    bitmap.height = 1000;
    drip.body = GetParam().bodyKind == BodyBitmap ? bitmap.File() : std::string("page text");
    server.QueueReply(drip);
    DoneWindow window;
    ServerRequest* request = PageRequest(window.Handle());
    request->bodyKind = GetParam().bodyKind;
    ASSERT_TRUE(StartServerRequestThread(request));
    ASSERT_TRUE(PumpUntil([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received[0].wParam, 0u);
    EXPECT_EQ(window.received[0].request->failure, FailureTimedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DownloadLimits,
    testing::Values(DownloadLimit{"Text", BodyText, &HttpTimeouts::textDownloadTimeout},
                    DownloadLimit{"Bitmap", BodyBitmap, &HttpTimeouts::pictureDownloadTimeout}),
    [](const testing::TestParamInfo<DownloadLimit>& info) { return info.param.name; });

} // namespace
