// The strip in a main window against a hostile library: a picture list, a
// small picture or the large view's picture that could not be loaded says
// why in the message pane, once a page; a thumbnail or a large view that
// failed says it in its tooltip too. A picture larger than the library's
// versions can be, or a small one unlike its header line's size, is
// refused.

#include "StripTestSupport.h"
#include "net/HttpSession.h"
#include "net/ServerRequestLayer.h"
#include "pictures/CLargePictureDlg.h"
#include "pictures/CPictureView.h"
#include "pictures/CThumbnailWnd.h"
#include "tests/support/BitmapFileBuilder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestTimeouts.h"

#include <QFrame>
#include <QMainWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextLimit = 64 * 1024;
constexpr std::int32_t kBook = 4;
constexpr std::int32_t kPage = 23; // no other test's late request asks for it

const HttpTimeouts kShortTotal = test::WithShortLimit(&HttpTimeouts::textDownloadTimeout);
const HttpTimeouts kShortStall = test::WithShortLimit(&HttpTimeouts::stallTimeout);

// What a download is asked for: the page's picture list, the small
// pictures of its two thumbnails, or the large picture of one.
enum class Download { PictureList, SmallPictures, LargePicture };

// Only the list's URL has the page after the login ("&Book="); a picture's
// starts with it ("?Book=").
std::string TargetOf(Download download) {
    const std::string place = "Book=" + std::to_string(kBook) + "&Page=" + std::to_string(kPage);
    switch (download) {
    case Download::PictureList:
        return "&" + place;
    case Download::SmallPictures:
        return "?GetSmallPicture?" + place;
    case Download::LargePicture:
        break;
    }
    return "?GetLargePicture?" + place;
}

std::string Bitmap(int width, int height, std::uint16_t bitsPerPixel = 24) {
    BitmapFileBuilder builder;
    builder.width = width;
    builder.height = height;
    builder.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 1)
        builder.colourTable = {0x000000, 0xffffff};
    builder.pixels.assign(BitmapFileBuilder::RowBytes(width, bitsPerPixel) * height, '\x40');
    return builder.File();
}

// The size the two thumbnails' header lines give.
std::string SmallBitmap() {
    return Bitmap(40, 20);
}

ScriptedReply Reply(int status, std::string body = "body") {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ScriptedReply Drip() {
    ScriptedReply reply = Reply(200, "");
    reply.dripEvery = std::chrono::milliseconds(10);
    return reply;
}

ScriptedReply Redirect() {
    ScriptedReply reply = Reply(302, "");
    reply.headers.emplace_back("Location", "http://127.0.0.2:1/ULKLibrary.dll?GetPictureHeaders");
    return reply;
}

ScriptedReply Cut(ScriptedReply reply, std::size_t after) {
    reply.cutAfter = after;
    return reply;
}

struct HostileReply {
    const char* name;
    Download download;
    ScriptedReply reply; // to every request of the download
    HttpTimeouts timeouts;
    // The reply goes silent for good after this many body bytes.
    std::optional<std::size_t> silentAfter;
    const char* reason; // the end of the message the row leaves
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const HostileReply& row, std::ostream* out) {
    *out << row.name;
}

// What the status bar says of the row's download.
std::string StatusMessage(const HostileReply& row) {
    const char* subject = row.download == Download::PictureList
                              ? "The pictures of this page could not be loaded: "
                          : row.download == Download::SmallPictures
                              ? "A picture of this page could not be loaded: "
                              : "The picture of the large view could not be loaded: ";
    return std::string(subject) + row.reason;
}

// Counts the replies the strip handled, whatever became of them.
class CountingStrip : public CPictureView {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = CPictureView::WindowProc(message, wParam, lParam);
        if (message == WM_REQUEST_DONE)
            ++repliesHandled;
        return result;
    }
    int repliesHandled = 0;
};

class HostileReplies : public testing::TestWithParam<HostileReply> {
protected:
    void SetUp() override {
        const HostileReply& row = GetParam();
        Session().serverHost = server.HostAndPort();
        Session().currentBook = kBook;
        Session().currentPage = kPage;
        SetHttpTimeouts(row.timeouts);
        SetHttpReplyLimits({kTextLimit});
        ASSERT_EQ(ConnectToServer(), 0);                   // takes the new limits
        server.SetDefaultReply(Reply(200, SmallBitmap())); // what a row does not script
        window.setCentralWidget(strip);
        window.resize(210, 440);
        window.show();
    }
    void TearDown() override {
        DisconnectFromServer();
        SetHttpTimeouts(HttpTimeouts{});
        SetHttpReplyLimits(HttpReplyLimits{});
    }

    // The row's reply for each of count requests; a row that goes silent
    // shares one gate, opened when the server ends.
    void QueueHostile(std::size_t count) {
        const HostileReply& row = GetParam();
        ScriptedReply reply = row.reply;
        reply.forTarget = TargetOf(row.download);
        if (row.silentAfter) {
            reply.gate = std::make_shared<ReplyGate>();
            reply.gateAfterBodyBytes = row.silentAfter;
        }
        for (std::size_t i = 0; i < count; ++i)
            server.QueueReply(reply);
    }
    // Two thumbnails, read as the layer hands the page's list over;
    // largeSize tells whether the first has a large version.
    void ReadTwoPictures(int largeSize) {
        const std::string list = "A,DIB,n,0," + std::to_string(largeSize) +
                                 ",40,20,400,200\nB,DIB,n,0,0,40,20,400,200\n";
        strip->WindowProc(WM_REQUEST_DONE, 1,
                          reinterpret_cast<LPARAM>(DeliveredHeaders(list, kBook, kPage)));
        ASSERT_EQ(strip->Pictures().size(), 2u);
    }
    CThumbnailWnd* Thumbnail(std::size_t position) const {
        return dynamic_cast<CThumbnailWnd*>(strip->Pictures().at(position));
    }
    bool ThumbnailsEnded() const {
        return RunUntil(
            [&] { return !Thumbnail(0)->IsDownloading() && !Thumbnail(1)->IsDownloading(); });
    }
    // Texts as std::string, which a failure prints as text.
    std::string Message() const { return paneMessages.Current().toStdString(); }
    // Every text the message pane showed.
    std::vector<std::string> MessagesShown() const {
        std::vector<std::string> shown;
        for (const QString& text : paneMessages.Shown())
            shown.push_back(text.toStdString());
        return shown;
    }

    LoopbackHttpServer server;
    MessageBoxRecorder boxes;
    QMainWindow window;
    CountingStrip* strip = new CountingStrip(); // the window's
    PictureMessages paneMessages{*strip};
};

TEST_P(HostileReplies, SayWhyInTheStatusBarOnceAPage) {
    const HostileReply& row = GetParam();
    const std::string expected = StatusMessage(row);
    switch (row.download) {
    case Download::PictureList:
        QueueHostile(1);
        strip->OnUpdate(nullptr, kPage, kBook);
        ASSERT_TRUE(RunUntil([&] { return strip->repliesHandled == 1; }));
        EXPECT_TRUE(strip->Pictures().empty());
        break;
    case Download::SmallPictures:
        QueueHostile(2);
        ReadTwoPictures(0);
        ASSERT_TRUE(ThumbnailsEnded());
        // Each window keeps its "Download error" box and says why.
        for (std::size_t position = 0; position < 2; ++position) {
            EXPECT_TRUE(Thumbnail(position)->DownloadFailed()) << position;
            EXPECT_EQ(Thumbnail(position)->toolTip().toStdString(),
                      std::string("This picture could not be loaded: ") + row.reason)
                << position;
        }
        break;
    case Download::LargePicture: {
        QueueHostile(1);
        ReadTwoPictures(7000);
        ASSERT_TRUE(ThumbnailsEnded());
        EXPECT_FALSE(Thumbnail(0)->DownloadFailed());
        EXPECT_TRUE(MessagesShown().empty());
        Thumbnail(0)->SetSelected(true);
        const CLargePictureDlg* view = Thumbnail(0)->LargeDialog();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(RunUntil([&] { return !view->IsDownloading(); }));
        EXPECT_TRUE(view->DownloadFailed());
        EXPECT_EQ(view->PictureControl()->toolTip().toStdString(), expected);
        break;
    }
    }
    EXPECT_EQ(Message(), expected);
    EXPECT_EQ(MessagesShown(), std::vector<std::string>{expected}); // once, not once a thumbnail
    EXPECT_TRUE(boxes.Shown().empty());
    strip->ClearPictures(); // what a page change does to the strip
    EXPECT_TRUE(Message().empty());
}

constexpr const char* kTimedOut = "the library did not answer in time.";
constexpr const char* kStalled = "the library stopped answering.";
constexpr const char* kClosedEarly = "the connection closed before the whole reply had arrived.";
constexpr const char* kServerError = "the library answered with an error (status 500).";
constexpr const char* kTooLarge = "the reply is larger than the reader accepts.";

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReplies,
    testing::Values(
        HostileReply{"ListDripsForEver", Download::PictureList, Drip(), kShortTotal, std::nullopt,
                     kTimedOut},
        HostileReply{"ListSilentMidBody", Download::PictureList, Reply(200, std::string(3000, 's')),
                     kShortStall, 10, kStalled},
        HostileReply{"ListServerError", Download::PictureList, Reply(500), kShortTotal,
                     std::nullopt, kServerError},
        HostileReply{"ListRedirect", Download::PictureList, Redirect(), kShortTotal, std::nullopt,
                     "the library sent the reader elsewhere (status 302), and the reader "
                     "follows no redirects."},
        HostileReply{"ListClosedEarly", Download::PictureList,
                     Cut(Reply(200, std::string(3000, 'c')), 1500), kShortTotal, std::nullopt,
                     kClosedEarly},
        // A list longer than the text limit is cut, not failed: see
        // LongPictureList.AListLongerThanTheLayerTakesIsCutNotLost.
        HostileReply{"SmallServerError", Download::SmallPictures, Reply(500), kShortTotal,
                     std::nullopt, kServerError},
        HostileReply{"SmallSilentMidBody", Download::SmallPictures, Reply(200, SmallBitmap()),
                     kShortStall, 100, kStalled},
        HostileReply{"SmallClosedEarly", Download::SmallPictures,
                     Cut(Reply(200, SmallBitmap()), 100), kShortTotal, std::nullopt, kClosedEarly},
        // 47 KiB of pixels, but 1.4 MiB painted: beyond any small version.
        HostileReply{"SmallLargerThanAThumbnailCanBe", Download::SmallPictures,
                     Reply(200, Bitmap(600, 600, 1)), kShortTotal, std::nullopt, kTooLarge},
        HostileReply{"SmallNotItsHeaderLinesSize", Download::SmallPictures,
                     Reply(200, Bitmap(80, 40)), kShortTotal, std::nullopt,
                     "the picture is not the size the page's picture list gives."},
        HostileReply{"LargeServerError", Download::LargePicture, Reply(500), kShortTotal,
                     std::nullopt, kServerError},
        HostileReply{"LargeSilentMidBody", Download::LargePicture, Reply(200, SmallBitmap()),
                     kShortStall, 100, kStalled},
        // 275 KiB of pixels, but 8.6 MiB painted: beyond any large version.
        HostileReply{"LargeLargerThanALargeVersionCanBe", Download::LargePicture,
                     Reply(200, Bitmap(1500, 1500, 1)), kShortTotal, std::nullopt, kTooLarge}),
    [](const testing::TestParamInfo<HostileReply>& info) { return std::string(info.param.name); });

} // namespace
