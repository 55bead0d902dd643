// The strip, its thumbnails and their large views against the real library
// server serving the sample book, and against scripted replies.

#include "SampleLibraryTest.h"
#include "StripTestSupport.h"
#include "net/BitmapReply.h"
#include "net/HttpSession.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "pictures/CLargePictureDlg.h"
#include "pictures/CPicturePropertiesDlg.h"
#include "pictures/CPictureView.h"
#include "pictures/CThumbnailWnd.h"
#include "tests/support/BitmapFileBuilder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kBook = 1;
// Of these three pictures only the two DIBs get a window, so tests wait for two windows here, not
// three.
constexpr std::int32_t kMixedPage = 11; // DIB, JPG, DIB
constexpr std::int32_t kThreePicturePage = 7;

// Null if the window is not a thumbnail; at() throws for a position past the last window.
CThumbnailWnd* Thumbnail(const CPictureView& strip, std::size_t position) {
    return dynamic_cast<CThumbnailWnd*>(strip.Pictures().at(position));
}

// The strip on a real library server holding the sample book.
class PictureStrip : public SampleLibraryTest {
protected:
    void SetUp() override {
        SampleLibraryTest::SetUp();
        strip.resize(210, 600);
        strip.show();
        strip.OnInitialUpdate();
    }
    // A page change as the frame makes it, then the strip's reply.
    void ShowPage(std::int32_t page, std::size_t windows) {
        // The session has to name the new page before its list arrives, because the strip drops a
        // list that is not for the session's current page. The count waited for is that of
        // windows, which is lower than the number of lines when some pictures get none. A failed
        // ASSERT here leaves only this helper, not the calling test.
        Session().currentBook = kBook;
        Session().currentPage = page;
        strip.OnUpdate(nullptr, page, kBook);
        ASSERT_TRUE(RunUntil([&] { return strip.Pictures().size() == windows; }));
    }
    // Waits for the downloads to end, not to succeed, so callers still have to check
    // DownloadFailed or Bitmap. The static_cast relies on the strip holding nothing but
    // thumbnails.
    void WaitForThumbnails() {
        ASSERT_TRUE(RunUntil([&] {
            for (const CPictureWnd* picture : strip.Pictures()) {
                if (static_cast<const CThumbnailWnd*>(picture)->IsDownloading())
                    return false;
            }
            return true;
        }));
    }
    // Fields of the header reply line of a picture of the page, 0-based.
    QStringList HeaderFields(std::int32_t page, int index) {
        // Asks the server for the page's list a second time, apart from the strip, so expected
        // sizes come from the book's own data instead of being fixed in the tests. The picture's
        // index is 1-based, the fields 0-based: 4 is the large version's size in bytes, 5 and 6
        // the small width and height, 7 and 8 the large ones. Unlike the header parser, split
        // keeps empty fields, so the numbers agree only for lines without any.
        const std::string reply = GetText(FormatGetPictureHeadersUrl(
            LibraryServerProcess::kUser, LibraryServerProcess::kSentPassword, kBook, page));
        return QString::fromLatin1(reply).split(QStringLiteral("\r\n"))[index - 1].split(
            QLatin1Char(','));
    }

    // Declared before the strip and so destroyed after it: the recorder is in place for as long as
    // the strip exists.
    MessageBoxRecorder boxes;
    CPictureView strip;
};

TEST_F(PictureStrip, BitmapPicturesGetThumbnailsAndOthersAreAnnounced) {
    ShowPage(kMixedPage, 2);
    EXPECT_EQ(strip.Pictures()[0]->PictureIndex(), 1);
    EXPECT_EQ(strip.Pictures()[1]->PictureIndex(), 3);
    EXPECT_EQ(strip.Pictures()[0]->Caption(), QStringLiteral("A sheerwing in flight"));
    EXPECT_EQ(strip.Pictures()[1]->ChildId(), 301);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("default add picture"));

    // WM_SELECT_PICTURE takes the 1-based position of a window, not a picture index: 2 selects the
    // window of picture 3, and 3 is refused although a picture with that index exists. The answer
    // is 1 for a selection and 0 otherwise; -1 arrives as a huge unsigned number and must not get
    // past the range check.
    EXPECT_EQ(strip.WindowProc(WM_SELECT_PICTURE, 2, 0), 1);
    EXPECT_FALSE(strip.Pictures()[0]->IsSelected());
    EXPECT_TRUE(strip.Pictures()[1]->IsSelected());
    for (WPARAM number : {WPARAM{0}, WPARAM{3}, static_cast<WPARAM>(-1)})
        EXPECT_EQ(strip.WindowProc(WM_SELECT_PICTURE, number, 0), 0) << number;
}

TEST_F(PictureStrip, ThumbnailsShowTheDownloadedBitmap) {
    ShowPage(kThreePicturePage, 3);
    WaitForThumbnails();
    for (std::size_t position = 0; position < 3; ++position) {
        const CThumbnailWnd* thumbnail = Thumbnail(strip, position);
        ASSERT_FALSE(thumbnail->DownloadFailed()) << position;
        // Positions start at 0 but the helper's picture index at 1, hence the + 1. The two match
        // only because all three pictures of this page have a window.
        const QStringList fields = HeaderFields(kThreePicturePage, int(position) + 1);
        ASSERT_NE(thumbnail->Bitmap(), nullptr);
        EXPECT_EQ(thumbnail->Bitmap()->image.width(), fields[5].toInt());
        EXPECT_EQ(thumbnail->Bitmap()->image.height(), fields[6].toInt());
    }
    // Painted: the picture area is neither the white box nor one flat colour.
    const CThumbnailWnd* first = Thumbnail(strip, 0);
    // grab() is not const, although the test only looks at the thumbnail.
    const QImage image = const_cast<CThumbnailWnd*>(first)->grab().toImage();
    const PixelRect picture = first->PictureRectangle();
    EXPECT_EQ(image.pixel(picture.left, picture.top), qRgb(0, 0, 0)); // the frame
    // Samples every third pixel along the middle row, leaving out the frame's column at either end
    // so that its black does not count as a colour of the picture.
    QSet<QRgb> colours;
    for (int x = picture.left + 1; x < picture.right - 1; x += 3)
        colours.insert(image.pixel(x, (picture.top + picture.bottom) / 2));
    EXPECT_GT(colours.size(), 3);
}

// Selecting a thumbnail and opening its large view go together in both directions:
// SetSelected(true) creates the dialog, and closing the dialog takes the selection back.
TEST_F(PictureStrip, SelectingOpensTheLargeVersionAndClosingItDeselects) {
    ShowPage(kThreePicturePage, 3);
    CThumbnailWnd* thumbnail = Thumbnail(strip, 1);
    thumbnail->SetSelected(true);
    CLargePictureDlg* view = thumbnail->LargeDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("The lens seen from the front"));
    ASSERT_TRUE(RunUntil([&] { return !view->IsDownloading(); }));
    ASSERT_NE(view->Bitmap(), nullptr);
    const QStringList fields = HeaderFields(kThreePicturePage, 2);
    EXPECT_EQ(view->Bitmap()->image.width(), fields[7].toInt());
    EXPECT_EQ(view->Bitmap()->image.height(), fields[8].toInt());
    EXPECT_EQ(view->PictureControl()->geometry(), view->rect());

    // The dialog deletes itself after it is closed, so only the QPointer may be used from here on.
    // By the time the thumbnail is deselected, the dialog must be gone and the thumbnail must have
    // let go of it.
    const QPointer<CLargePictureDlg> watched(view);
    view->reject(); // the close box
    ASSERT_TRUE(RunUntil([&] { return !thumbnail->IsSelected(); }));
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(thumbnail->LargeDialog(), nullptr);
}

// The thumbnail's numbers come from the bitmap that was downloaded, the large version's from the
// header line, since no large picture has been fetched at this point. That is why the thumbnails
// have to be waited for first.
TEST_F(PictureStrip, PropertiesShowTheBitmapsNumbers) {
    ShowPage(kThreePicturePage, 3);
    WaitForThumbnails();
    const CThumbnailWnd* thumbnail = Thumbnail(strip, 0);
    const auto dialog = thumbnail->MakePropertiesDialog();
    const QStringList fields = HeaderFields(kThreePicturePage, 1);
    ASSERT_NE(thumbnail->Bitmap(), nullptr);
    const int width = fields[5].toInt();
    const int height = fields[6].toInt();
    const auto text = [&](int id) { return dialog->Box(id)->text(); };
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Properties"));
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_FILE_TYPE), QStringLiteral("Bitmap"));
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_THUMBNAIL_WIDTH),
              QStringLiteral("%1 bytes").arg(width));
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_THUMBNAIL_HEIGHT),
              QStringLiteral("%1 bytes").arg(height));
    // The size is that of the pixel data alone, without the file's headers, with the rows padded
    // as in a 24-bit bitmap file.
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_THUMBNAIL_SIZE),
              QStringLiteral("%1 bytes").arg(BitmapFileBuilder::RowBytes(width, 24) * height));
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_LARGE_WIDTH), fields[7] + QStringLiteral(" bytes"));
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_LARGE_HEIGHT),
              fields[8].trimmed() + QStringLiteral(" bytes"));
    EXPECT_EQ(text(CPicturePropertiesDlg::IDC_LARGE_SIZE), fields[4] + QStringLiteral(" bytes"));
    EXPECT_TRUE(dialog->Box(CPicturePropertiesDlg::IDC_LARGE_SIZE)->isReadOnly());
}

// An open large view outlives the thumbnail it came from. The page change clears its Owner, and
// from then on the view has to delete itself when closed, as no thumbnail is left to do it. The
// thumbnail pointer belongs to the page left and is not used after the change.
TEST_F(PictureStrip, APageChangeDetachesAnOpenLargeViewWhichGoesWhenClosed) {
    ShowPage(kThreePicturePage, 3);
    CThumbnailWnd* thumbnail = Thumbnail(strip, 0);
    thumbnail->SetSelected(true);
    const QPointer<CLargePictureDlg> view(thumbnail->LargeDialog());
    ShowPage(kMixedPage, 2);
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->Owner(), nullptr);
    view->reject();
    ASSERT_TRUE(RunUntil([&] { return view.isNull(); }));
}

// A viewport of 110 leaves 100 for each window after a margin of 5 on either side, and the shadow
// is trunc(sqrt(100 / 5)) = 4. ShadowSize is static: the windows share one shadow, which follows
// the strip's width.
TEST_F(PictureStrip, WindowsAreAsWideAsTheStripWithTheShadowOfItsWidth) {
    ShowPage(kThreePicturePage, 3);
    strip.resize(110, 600);
    ASSERT_TRUE(RunUntil([&] { return strip.viewport()->width() == 110; }));
    ASSERT_EQ(strip.viewport()->width(), 110);
    EXPECT_EQ(CPictureWnd::ShadowSize(), 4);
    int top = CPictureView::kPictureGap;
    for (const CPictureWnd* picture : strip.Pictures()) {
        EXPECT_EQ(picture->geometry().left(), 5);
        EXPECT_EQ(picture->width(), 100);
        EXPECT_EQ(picture->geometry().top(), top);
        top += picture->height() + CPictureView::kPictureGap;
    }
    // The loop has added a gap after the last window too, which is not part of the column: the
    // height is one gap at the top, the windows, and the gaps between them.
    EXPECT_EQ(strip.TotalHeight(), top - CPictureView::kPictureGap);
}

// With 8 pixels the two margins of 5 leave 8 - 10 = -2 for a window. The shadow's square root and
// the fitted height must both come out as 0 instead of failing on the negative width.
TEST_F(PictureStrip, ANarrowerStripGetsNoShadowAndPictureWindowsWithoutHeight) {
    ShowPage(kThreePicturePage, 3);
    strip.resize(8, 600);
    ASSERT_TRUE(RunUntil([&] { return strip.viewport()->width() == 8; }));
    EXPECT_EQ(CPictureWnd::ShadowSize(), 0);
    for (const CPictureWnd* picture : strip.Pictures())
        EXPECT_EQ(picture->height(), 0);
}

// Scripted replies: what the sample book cannot show.
class ScriptedStrip : public testing::Test {
protected:
    void SetUp() override {
        // Book 4 and page 2 are what Read names by default; if they differed, the strip would take
        // the lists for those of a page already left and drop them.
        Session().serverHost = server.HostAndPort();
        Session().currentBook = 4;
        Session().currentPage = 2;
        ASSERT_EQ(ConnectToServer(), 0);
        strip.resize(210, 400);
        strip.show();
    }
    // gtest calls this before the fixture's members are destroyed, so the connection ends while
    // the server and the strip still exist.
    void TearDown() override { DisconnectFromServer(); }

    // Hands the strip a picture list just as the request layer would, with 1 in wParam for a
    // request that succeeded. The call is direct, so the windows exist when it returns, while
    // their thumbnails are still fetched from the loopback server.
    void Read(const std::string& reply, std::int32_t page = 2) {
        strip.WindowProc(WM_REQUEST_DONE, 1,
                         reinterpret_cast<LPARAM>(DeliveredHeaders(reply, 4, page)));
    }
    // A 24-bit bitmap of one even colour, for requests whose target contains forTarget; an empty
    // text leaves the reply open to any request. RowBytes gives the padded length of a row, 120
    // bytes for 40 pixels.
    static ScriptedReply Bitmap(const std::string& forTarget, int width, int height) {
        BitmapFileBuilder builder;
        builder.width = width;
        builder.height = height;
        builder.pixels.assign(BitmapFileBuilder::RowBytes(width, 24) * height, '\x40');
        ScriptedReply reply;
        reply.forTarget = forTarget;
        reply.body = builder.File();
        return reply;
    }

    // Declared first so that it is destroyed last, after the strip that downloads from it.
    LoopbackHttpServer server;
    MessageBoxRecorder boxes;
    CPictureView strip;
};

// The ratio is 100 / 50 = 2. The window starts one gap of 4 below the top, and the column ends
// with the window itself, without a gap below.
TEST_F(ScriptedStrip, OneLineMakesOneWindowAtTheTop) {
    Read("Fig 1,DIB,n,0,0,100,50,400,200\n");
    ASSERT_EQ(strip.Pictures().size(), 1u);
    const CPictureWnd* picture = strip.Pictures()[0];
    EXPECT_EQ(picture->PictureIndex(), 1);
    EXPECT_FLOAT_EQ(picture->AspectRatio(), 2.0f);
    EXPECT_FALSE(picture->HasNote());
    EXPECT_EQ(picture->geometry().top(), 4);
    EXPECT_EQ(picture->Book(), 4);
    EXPECT_EQ(picture->Page(), 2);
    EXPECT_EQ(strip.TotalHeight(), picture->height() + CPictureView::kPictureGap);
}

// A line with three of the nine fields gets a message box and no window but still uses up its
// number, so the next picture has index 2. That number goes into the picture's URL; if broken
// lines were skipped in the count, later windows would fetch their neighbour's picture.
TEST_F(ScriptedStrip, ABrokenLineIsAnnouncedAndStillCounts) {
    Read("short,DIB,n\nFig 2,DIB,y,0,0,10,10,0,0\n");
    ASSERT_EQ(strip.Pictures().size(), 1u);
    EXPECT_EQ(strip.Pictures()[0]->PictureIndex(), 2);
    EXPECT_TRUE(strip.Pictures()[0]->HasNote());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("AddErrorPicture"));
}

// Two reasons to ignore a list: it is for page 1 while the session is on page 2, or it is for the
// right page but wParam is 0, so the request failed. Neither may leave a message box.
TEST_F(ScriptedStrip, AReplyForAPageAlreadyLeftCreatesNothing) {
    Read("Fig 1,DIB,n,0,0,100,50,400,200\n", 1);
    EXPECT_TRUE(strip.Pictures().empty());
    strip.WindowProc(WM_REQUEST_DONE, 0,
                     reinterpret_cast<LPARAM>(DeliveredHeaders("Fig 1,DIB,n,0,0,1,1,1,1\n", 4, 2)));
    EXPECT_TRUE(strip.Pictures().empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

// The message box is answered from inside the strip's loop over the lines, so the strip can be
// cleared while it is still filling. A already has its window when the box for B comes; afterwards
// the loop has to notice that the page has changed, or C would get a window on a page it does not
// belong to.
TEST_F(ScriptedStrip, APageChangeDuringAMessageBoxStopsTheFilling) {
    // The box of the JPG line lets the user move to page 3 meanwhile.
    const MessageBoxAnswerer recorder = SetMessageBoxAnswerer([this](const MessageBoxRequest&) {
        // What a page change does to the strip, without a new request.
        Session().currentPage = 3;
        strip.ClearPictures();
        return IDOK;
    });
    Read("A,DIB,n,0,0,10,10,0,0\nB,JPG,n,0,0,10,10,0,0\nC,DIB,n,0,0,10,10,0,0\n");
    // The answerer captures this fixture, so the recorder that was returned when it was set has to
    // be put back before the test ends.
    SetMessageBoxAnswerer(recorder);
    EXPECT_TRUE(strip.Pictures().empty());
    EXPECT_EQ(strip.TotalHeight(), 0);
}

TEST_F(ScriptedStrip, WithoutALargeVersionTheViewShowsTheSmallOne) {
    // Every request gets the small version, even one a former test's
    // worker sends late to a port used again.
    server.SetDefaultReply(Bitmap("", 40, 20));
    // The large size of 0 in the fifth field says there is no large version. The view then has to
    // ask for the small picture a second time, so at least two requests are expected and none of
    // them may name GetLargePicture.
    Read("Fig 1,DIB,n,0,0,40,20,400,200\n");
    CThumbnailWnd* thumbnail = Thumbnail(strip, 0);
    ASSERT_TRUE(RunUntil([&] { return !thumbnail->IsDownloading(); }));
    thumbnail->SetSelected(true);
    CLargePictureDlg* view = thumbnail->LargeDialog();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->AspectRatio(), 2.0f);
    ASSERT_TRUE(RunUntil([&] { return !view->IsDownloading(); }));
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back().target, "/ULKLibrary.dll?GetSmallPicture?Book=4&Page=2&Index=1");
    for (const RecordedRequest& request : requests)
        EXPECT_EQ(request.target.find("GetLargePicture"), std::string::npos);
    ASSERT_NE(view->Bitmap(), nullptr);
    EXPECT_EQ(view->Bitmap()->image.width(), 40);

    const auto dialog = thumbnail->MakePropertiesDialog();
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_THUMBNAIL_WIDTH)->text(),
              QStringLiteral("40 bytes"));
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_THUMBNAIL_HEIGHT)->text(),
              QStringLiteral("20 bytes"));
    // A row of 40 pixels takes 40 * 3 = 120 bytes, already a multiple of 4, and 20 rows make 2400.
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_THUMBNAIL_SIZE)->text(),
              QStringLiteral("2400 bytes"));
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_LARGE_SIZE)->text(),
              QStringLiteral("0 bytes"));
}

TEST_F(ScriptedStrip, WhileDownloadingTheThumbnailSaysSoAndPropertiesLeaveItsGroupEmpty) {
    auto gate = std::make_shared<ReplyGate>();
    // A page of its own, so that no former test's late request takes it.
    ScriptedReply held = Bitmap("GetSmallPicture?Book=4&Page=5", 40, 20);
    // While the gate is shut the download cannot end, so the checks below see the state in between
    // without depending on timing.
    held.gate = gate;
    held.gateAfterBodyBytes = 0; // the headers go out, the bitmap waits
    server.QueueReply(held);
    // The session has to be on page 5 as well, or the strip would drop the list as one of a page
    // already left.
    Session().currentPage = 5;
    Read("Fig 1,DIB,n,0,7000,40,20,400,200\n", 5);
    CThumbnailWnd* thumbnail = Thumbnail(strip, 0);
    EXPECT_TRUE(thumbnail->IsDownloading());
    const auto dialog = thumbnail->MakePropertiesDialog();
    // No bitmap has arrived, so the thumbnail's width stays empty. The large version's numbers are
    // known already, because they come from the header line.
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_THUMBNAIL_WIDTH)->text(), QString());
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_LARGE_WIDTH)->text(),
              QStringLiteral("400 bytes"));
    EXPECT_EQ(dialog->Box(CPicturePropertiesDlg::IDC_LARGE_SIZE)->text(),
              QStringLiteral("7000 bytes"));
    // The white box with the text, inside the black outline.
    const QImage image = thumbnail->grab().toImage();
    const PixelRect picture = thumbnail->PictureRectangle();
    // The first column of the picture rectangle is the outline; two pixels further in lies the
    // box, not yet covered by a bitmap.
    EXPECT_EQ(image.pixel(picture.left, picture.top + 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(picture.left + 2, picture.top + 5), qRgb(255, 255, 255));
    gate->Open();
    ASSERT_TRUE(RunUntil([&] { return !thumbnail->IsDownloading(); }));
    EXPECT_FALSE(thumbnail->DownloadFailed());
}

// The 404 ends the download without a bitmap. The thumbnail has to tell this apart from a download
// still running: IsDownloading is false and DownloadFailed true.
TEST_F(ScriptedStrip, AFailedDownloadSaysDownloadError) {
    ScriptedReply missing;
    missing.status = 404;
    server.QueueReply(missing);
    Read("Fig 1,DIB,n,0,0,40,20,400,200\n");
    CThumbnailWnd* thumbnail = Thumbnail(strip, 0);
    ASSERT_TRUE(RunUntil([&] { return !thumbnail->IsDownloading(); }));
    EXPECT_TRUE(thumbnail->DownloadFailed());
    EXPECT_EQ(thumbnail->Bitmap(), nullptr);
}

// Shrinking the column lowers the scroll range, and a scroll position kept from before would leave
// empty space under the last picture. The pictures are square, so a window is its width plus 17
// high: at 180 pixels the three come to at most 3 * 187 + 12 = 573, still more than the 400
// visible, so there is something to scroll.
TEST_F(ScriptedStrip, AScrolledColumnThatShrinksEndsAtTheBottom) {
    Read("A,DIB,n,0,0,10,10,0,0\nB,DIB,n,0,0,10,10,0,0\nC,DIB,n,0,0,10,10,0,0\n");
    strip.resize(260, 400);
    QScrollBar* bar = strip.verticalScrollBar();
    ASSERT_TRUE(RunUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    strip.resize(180, 400); // narrower pictures are lower: the column shrinks
    ASSERT_TRUE(RunUntil([&] { return strip.viewport()->width() < 180; }));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge.
    EXPECT_EQ(strip.Pictures().back()->geometry().bottom() + 1, strip.viewport()->height());
    // Every window sits where the scroll position puts it.
    int top = CPictureView::kPictureGap - bar->value();
    for (const CPictureWnd* picture : strip.Pictures()) {
        EXPECT_EQ(picture->geometry().top(), top);
        top += picture->height() + CPictureView::kPictureGap;
    }
}

// Keeps the first picture-header reply that comes instead of reading it,
// so a test can hand it over later, when the page has been visited again.
class HeaderHoldingStrip : public CPictureView {
public:
    // Only the first text reply is kept back; bitmaps, and lists that come later, go on to the
    // strip. Returning 0 without calling the base leaves the request unread until the test passes
    // it on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        auto* request = reinterpret_cast<ServerRequest*>(lParam);
        if (held == nullptr && message == WM_REQUEST_DONE && request != nullptr &&
            request->bodyKind == BodyText) {
            held = request;
            return 0;
        }
        return CPictureView::WindowProc(message, wParam, lParam);
    }
    ServerRequest* held = nullptr;
};

// Both lists are for the same book and page, so comparing those with the session cannot tell them
// apart; the strip has to recognise the reply of its latest request. Reading the held list as well
// would give four windows instead of two.
TEST_F(ScriptedStrip, TheListOfAnEarlierVisitToThePageIsNotReadAgain) {
    ScriptedReply list;
    list.body = "A,DIB,n,0,0,10,10,0,0\nB,DIB,n,0,0,10,10,0,0\n";
    // The list is the reply to all requests, the small pictures' included. Those downloads get no
    // bitmap from it, which does not matter here, as only windows are counted.
    server.SetDefaultReply(list);
    HeaderHoldingStrip visited;
    visited.resize(210, 400);
    visited.show();
    visited.OnUpdate(nullptr, 2, 4);
    ASSERT_TRUE(RunUntil([&] { return visited.held != nullptr; }));
    visited.OnUpdate(nullptr, 2, 4); // left and back, while the first reply was on its way
    ASSERT_TRUE(RunUntil([&] { return visited.Pictures().size() == 2; }));
    visited.CPictureView::WindowProc(WM_REQUEST_DONE, 1, reinterpret_cast<LPARAM>(visited.held));
    EXPECT_EQ(visited.Pictures().size(), 2u);
}

TEST_F(ScriptedStrip, ArrowsMoveBetweenPicturesAndEnterOpensTheView) {
    Read("A,DIB,n,0,0,10,10,0,0\nB,DIB,n,0,0,10,10,0,0\nC,DIB,n,0,0,10,10,0,0\n");
    ASSERT_EQ(strip.Pictures().size(), 3u);
    strip.activateWindow();
    strip.setFocus();
    // Activation and focus arrive as events, so they are waited for. Focus given to the strip has
    // to end up on its first picture.
    ASSERT_TRUE(RunUntil([&] { return strip.Pictures()[0]->hasFocus(); }));
    // Each key goes to the window expected to have the focus by then. The third Down finds no next
    // picture and must neither wrap around nor lose the focus, so the one Up after it leads to the
    // second.
    QTest::keyClick(strip.Pictures()[0], Qt::Key_Down);
    QTest::keyClick(strip.Pictures()[1], Qt::Key_Down);
    QTest::keyClick(strip.Pictures()[2], Qt::Key_Down); // stays on the last
    EXPECT_TRUE(strip.Pictures()[2]->hasFocus());
    QTest::keyClick(strip.Pictures()[2], Qt::Key_Up);
    EXPECT_TRUE(strip.Pictures()[1]->hasFocus());
    QTest::keyClick(strip.Pictures()[1], Qt::Key_Return);
    EXPECT_TRUE(strip.Pictures()[1]->IsSelected());
    EXPECT_NE(Thumbnail(strip, 1)->LargeDialog(), nullptr);
}

// A page whose picture list is far longer than a book's, in a main window,
// against a server that answers every small picture
// with a 40 x 10 bitmap: windows 71 pixels high, about 11 of them within a
// viewport height of the strip's 420 visible pixels.
class LongPictureList : public testing::Test {
protected:
    static constexpr std::int32_t kListBook = 4;
    static constexpr std::int32_t kListPage = 9; // no former test's late request asks for it
    // Four, as the first requests in CutPictureList show: the number of downloads the strip starts
    // for a page before one of them has ended.
    static constexpr int kAtOnce = CPictureView::kMaxDownloadsAtOnce;

    void SetUp() override {
        Session().serverHost = server.HostAndPort();
        Session().currentBook = kListBook;
        Session().currentPage = kListPage;
        ASSERT_EQ(ConnectToServer(), 0);
        ScriptedReply bitmap;
        BitmapFileBuilder builder;
        builder.width = 40;
        builder.height = 10;
        builder.pixels.assign(BitmapFileBuilder::RowBytes(40, 24) * 10, '\x40');
        bitmap.body = builder.File();
        // The default replies share this one gate, so no small picture arrives until a test opens
        // it, and opening it once lets all of them through.
        bitmap.gate = gate;
        server.SetDefaultReply(bitmap);
        window.setCentralWidget(strip);
        window.statusBar();
        window.resize(210, 440);
        window.show();
        // Which pictures are near the view depends on the viewport's height, so the window has to
        // be laid out before a list is read.
        ASSERT_TRUE(RunUntil([&] { return strip->viewport()->height() > 300; }));
    }
    void TearDown() override {
        // Opened first, so that no reply is still held back when the connection is closed.
        gate->Open();
        DisconnectFromServer();
    }

    // Numbers the lines from 1, like PictureIndex, so the caption P7 is on picture 7. The large
    // size is 0, and the small size of 40 x 10 is that of the bitmap the server sends; with
    // another size it would be refused.
    static std::string PictureList(std::size_t lines) {
        std::string list;
        for (std::size_t line = 1; line <= lines; ++line)
            list.append("P").append(std::to_string(line)).append(",DIB,n,0,0,40,10,0,0\n");
        return list;
    }
    void Read(std::size_t lines, std::int32_t page = kListPage) {
        strip->WindowProc(
            WM_REQUEST_DONE, 1,
            reinterpret_cast<LPARAM>(DeliveredHeaders(PictureList(lines), kListBook, page)));
    }
    // The pictures of the page the server was asked for, in arrival order.
    std::vector<int> Requested(std::int32_t page = kListPage) const {
        // Includes the page, so that requests for pages turned earlier are not counted, and ends
        // just before the index, which stoi then reads.
        const std::string prefix =
            "/ULKLibrary.dll?GetSmallPicture?Book=4&Page=" + std::to_string(page) + "&Index=";
        std::vector<int> indices;
        for (const RecordedRequest& request : server.Requests()) {
            if (request.target.starts_with(prefix))
                indices.push_back(std::stoi(request.target.substr(prefix.size())));
        }
        return indices;
    }
    // Within one viewport height above or below the visible part.
    bool NearTheView(const CPictureWnd* picture) const {
        // The geometry is relative to the viewport, whose visible part runs from 0 to height. With
        // a height of 420 a window counts if it starts above 840 and ends below -420; just
        // touching either limit is not enough.
        const int height = strip->viewport()->height();
        const QRect place = picture->geometry();
        return place.top() < 2 * height && place.bottom() + 1 > -height;
    }
    // The strip starts the next download as one ends, so none running means that nothing near the
    // view is left to fetch.
    bool DownloadsEnded() {
        return RunUntil([&] { return strip->DownloadsRunning() == 0; });
    }
    // Every picture near the view has its bitmap, no other was asked for,
    // and far from the view none keeps one.
    void ExpectBitmapsExactlyNearTheView(std::int32_t page = kListPage) {
        const std::vector<int> requested = Requested(page);
        const std::set<int> asked(requested.begin(), requested.end());
        for (const CPictureWnd* picture : strip->Pictures()) {
            const auto* thumbnail = static_cast<const CThumbnailWnd*>(picture);
            const bool near = NearTheView(picture);
            // Checked in both directions: a window near the view without a bitmap fails, and so
            // does a far one that still holds its own.
            EXPECT_EQ(thumbnail->Bitmap() != nullptr, near) << picture->PictureIndex();
            if (near) {
                EXPECT_TRUE(asked.contains(picture->PictureIndex())) << picture->PictureIndex();
            }
        }
        // An index above the number of windows would be a download for a picture that was left
        // out.
        for (const int index : asked)
            EXPECT_LE(index, static_cast<int>(strip->Pictures().size()));
    }
    // For a list that arrived whole: its length is known, so the number left out is listed -
    // shown.
    QString LeftOutText(std::size_t shown, std::size_t listed) {
        return QStringLiteral("The strip shows the first %1 of this page's %2 pictures (%3 "
                              "left out).")
            .arg(shown)
            .arg(listed)
            .arg(listed - shown);
    }
    // For a list broken off by the text limit: nobody knows how long it was, so the text gives no
    // total and names the whole lines that arrived instead.
    QString CutText(std::size_t shown, std::size_t arrived) {
        return QStringLiteral("The strip shows the first %1 of this page's pictures: the list "
                              "was longer than the reader accepts and was cut after %2 of them.")
            .arg(shown)
            .arg(arrived);
    }

    LoopbackHttpServer server;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    MessageBoxRecorder boxes;
    QMainWindow window;
    // The main window owns the strip once it is its central widget. It is declared before
    // messages, which is bound to it by reference.
    CPictureView* strip = new CPictureView(); // the window's
    PictureMessages messages{*strip};
};

struct ListCase {
    const char* name;
    std::size_t lines;
    // A last line broken off, as a reply cut at its limit ends.
    bool cut = false;
};
void PrintTo(const ListCase& row, std::ostream* out) {
    *out << row.name;
}

// LongPictureList already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class CutPictureList : public LongPictureList, public testing::WithParamInterface<ListCase> {};

TEST_P(CutPictureList, BoundsWindowsAndDownloadsAndSaysHowManyWereLeftOut) {
    const std::size_t lines = GetParam().lines;
    const bool cut = GetParam().cut;
    const std::size_t shown = std::min(lines, CPictureView::kMaxPicturesPerPage);
    // The broken line has no line feed, so it counts neither as a window nor as listed; it only
    // tells the strip that the list was cut.
    const std::string list = PictureList(lines) + (cut ? "P0,DIB,n,0,0,4" : "");
    strip->WindowProc(WM_REQUEST_DONE, 1,
                      reinterpret_cast<LPARAM>(DeliveredHeaders(list, kListBook, kListPage)));
    ASSERT_EQ(strip->Pictures().size(), shown);
    EXPECT_EQ(strip->Pictures().back()->PictureIndex(), static_cast<int>(shown));

    // The replies are held: the first pictures are on the way, a few at once.
    EXPECT_EQ(strip->DownloadsRunning(), kAtOnce);
    ASSERT_TRUE(server.WaitForRequests(kAtOnce));
    // The four requests run side by side and may arrive in any order, so they are sorted before
    // comparing. They have to be the pictures at the top, the ones on view.
    std::vector<int> first = Requested();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{1, 2, 3, 4}));
    gate->Open();
    ASSERT_TRUE(DownloadsEnded());
    ExpectBitmapsExactlyNearTheView();

    const QLabel* notice = strip->LeftOutNotice();
    // The notice is missing only when the list came whole and fits. With the 60 lines of a cut
    // list all of them may be shown, and the user still has to learn that there were more.
    if (lines == shown && !cut) {
        EXPECT_EQ(notice, nullptr);
        EXPECT_TRUE(messages.Current().isEmpty());
        return;
    }
    ASSERT_NE(notice, nullptr);
    const QString expected = cut ? CutText(shown, lines) : LeftOutText(shown, lines);
    EXPECT_EQ(notice->text(), expected);
    EXPECT_EQ(messages.Current(), expected);
    // The last item of the column.
    EXPECT_TRUE(notice->isVisibleTo(strip));
    // The notice is placed like a further picture, one gap below the last window, and the column's
    // height ends with it. The strip is not scrolled here, so viewport coordinates and column
    // heights agree.
    EXPECT_EQ(notice->geometry().top(),
              strip->Pictures().back()->geometry().bottom() + 1 + CPictureView::kPictureGap);
    EXPECT_EQ(strip->TotalHeight(), notice->geometry().bottom() + 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CutPictureList,
                         testing::Values(ListCase{"AsLongAsShown",
                                                  CPictureView::kMaxPicturesPerPage},
                                         ListCase{"OneMore", CPictureView::kMaxPicturesPerPage + 1},
                                         ListCase{"AHundredThousand", 100000},
                                         ListCase{"CutBeforeTheShownCount", 60, true},
                                         ListCase{"CutFarBeyondIt", 100000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Through the request layer: a list longer than the layer takes in is cut
// there, and the strip shows its first lines and says it was cut.
TEST_F(LongPictureList, AListLongerThanTheLayerTakesIsCutNotLost) {
    // A line takes 22 bytes and the digits of its number, so the hundred thousand lines come to
    // 2688895 bytes.
    const std::string list = PictureList(100000);
    const std::size_t limit = HttpReplyLimits{}.maxTextBytes;
    ASSERT_GT(list.size(), limit);
    // Whole lines within the limit: what arrives before the cut.
    const std::size_t arrived =
        static_cast<std::size_t>(std::count(list.begin(), list.begin() + limit, '\n'));
    ScriptedReply headers;
    // Meant for the list request alone; the small pictures still get the default reply, held back
    // by the closed gate. The notice can therefore be checked without any bitmap having arrived.
    headers.forTarget = "GetPictureHeaders";
    headers.body = list;
    server.QueueReply(headers);
    strip->OnUpdate(nullptr, kListPage, kListBook);
    ASSERT_TRUE(RunUntil([&] { return strip->LeftOutNotice() != nullptr; }));
    EXPECT_EQ(strip->Pictures().size(), CPictureView::kMaxPicturesPerPage);
    EXPECT_EQ(strip->LeftOutNotice()->text(), CutText(CPictureView::kMaxPicturesPerPage, arrived));
    EXPECT_EQ(messages.Current(), CutText(CPictureView::kMaxPicturesPerPage, arrived));
}

// Scrolls from the top straight to the end. The pictures passed on the way are never near the view
// when downloads are chosen, and those at the top are too far away afterwards to keep their
// bitmaps.
TEST_F(LongPictureList, ScrollingRequestsThePicturesComingNearAndFreesThoseLeftFar) {
    gate->Open();
    Read(100000);
    ASSERT_TRUE(DownloadsEnded());
    const std::size_t before = Requested().size();
    QScrollBar* bar = strip->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(DownloadsEnded());
    const std::vector<int> requested = Requested();
    // Shows that scrolling did start downloads; otherwise the wait above would have ended at once
    // with nothing to wait for. The set comparison then finds any picture that was asked for
    // twice.
    ASSERT_GT(requested.size(), before);
    EXPECT_EQ(std::set<int>(requested.begin(), requested.end()).size(), requested.size());
    ExpectBitmapsExactlyNearTheView();
    EXPECT_NE(Thumbnail(*strip, strip->Pictures().size() - 1)->Bitmap(), nullptr);
    EXPECT_EQ(Thumbnail(*strip, 0)->Bitmap(), nullptr);
    // The notice ends the column, in view at its end.
    EXPECT_EQ(strip->LeftOutNotice()->geometry().bottom() + 1, strip->viewport()->height());
}

// Downloads already sent keep running after their page is left, and they count towards a limit
// that holds for the strip as a whole. Quick page turns against a library that does not answer
// therefore stop adding work once that limit is reached, whatever the number of pages.
TEST_F(LongPictureList, TurningThePageDropsItsPendingDownloadsAndPagesLeftCannotPileUpWorkers) {
    // Every download hangs while the user turns four pages.
    for (int turn = 0; turn < 4; ++turn) {
        if (turn > 0) {
            // Set before the next list is read, as the strip only takes a list for the session's
            // current page.
            Session().currentPage = kListPage + turn;
            strip->ClearPictures(); // what a page change does to the strip
            EXPECT_EQ(strip->LeftOutNotice(), nullptr);
            EXPECT_TRUE(messages.Current().isEmpty());
            EXPECT_EQ(strip->DownloadsOfThisPage(), 0);
        }
        Read(100000, kListPage + turn);
        // With the gate shut nothing ends, so the count grows by four a page, 4, 8, 12, until it
        // meets the limit.
        EXPECT_EQ(strip->DownloadsRunning(),
                  std::min((turn + 1) * kAtOnce, CPictureView::kMaxDownloadsRunning))
            << turn;
        // A page that finds the limit used up by the pages before it starts nothing yet; its
        // downloads have to wait until some of the older ones end.
        EXPECT_EQ(strip->DownloadsOfThisPage(),
                  (turn + 1) * kAtOnce <= CPictureView::kMaxDownloadsRunning ? kAtOnce : 0)
            << turn;
        // What was started is sent, and held.
        ASSERT_TRUE(server.WaitForRequests(static_cast<std::size_t>(strip->DownloadsRunning())));
    }
    // Lets the old downloads end, which frees their places for the page now shown. Its pictures
    // have to be fetched then without another scroll or page change.
    gate->Open();
    ASSERT_TRUE(DownloadsEnded());
    // Of the pages left only what was running went out, and its bitmaps
    // went nowhere; the page shown got its own.
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_EQ(Requested(kListPage + turn).size(), static_cast<std::size_t>(kAtOnce)) << turn;
    // The page shown last gets its full set, although it may have started with no download at all.
    ExpectBitmapsExactlyNearTheView(kListPage + 3);
}

// Header lines that make the windows flat (27 pixels a picture) in a strip
// as tall as a maximised window: 76 pictures of the page lie near the
// view. Against bitmaps larger than a thumbnail can be, or ones that each
// fit but together pass the strip's budget, what the strip holds stays
// within its budget, the pictures on view first.
struct FlatCase {
    const char* name;
    int lineWidth; // the small size every header line gives
    int lineHeight;
    int bitmapWidth; // what the server sends for every small picture
    int bitmapHeight;
    std::uint16_t bitsPerPixel;
    // Also selects what the test expects: with a reason, each download near the view fails with
    // it; with null, the bitmaps are good and only the strip's budget limits them.
    const char* refusal; // the reason of every download; null: they are taken
};
void PrintTo(const FlatCase& row, std::ostream* out) {
    *out << row.name;
}

class FlatWindows : public LongPictureList, public testing::WithParamInterface<FlatCase> {};

TEST_P(FlatWindows, HoldNoMoreThanTheStripsBudget) {
    const FlatCase& row = GetParam();
    BitmapFileBuilder builder;
    builder.width = row.bitmapWidth;
    builder.height = row.bitmapHeight;
    builder.bitsPerPixel = row.bitsPerPixel;
    // A bitmap of 8 or 1 bits per pixel needs a colour table of 256 or 2 entries to be a proper
    // file, so a refusal can only come from its size.
    if (row.bitsPerPixel == 8)
        builder.colourTable.assign(256, 0x336699);
    if (row.bitsPerPixel == 1)
        builder.colourTable = {0x000000, 0xffffff};
    builder.pixels.assign(
        BitmapFileBuilder::RowBytes(row.bitmapWidth, row.bitsPerPixel) * row.bitmapHeight, '\x5a');
    ScriptedReply bitmap;
    bitmap.body = builder.File();
    // Replaces the fixture's gated reply, so these bitmaps arrive without a gate being opened.
    server.SetDefaultReply(bitmap);
    window.resize(210, 1040);
    ASSERT_TRUE(RunUntil([&] { return strip->viewport()->height() >= 1000; }));
    const std::string fields = ",DIB,n,0,0," + std::to_string(row.lineWidth) + ',' +
                               std::to_string(row.lineHeight) + ",0,0\n";
    std::string list;
    // A small size this wide for its height leaves no rows for the picture itself, so a window is
    // little more than caption and frame, and many fit near the view.
    for (int line = 1; line <= 100; ++line)
        list.append("P").append(std::to_string(line)).append(fields);
    strip->WindowProc(WM_REQUEST_DONE, 1,
                      reinterpret_cast<LPARAM>(DeliveredHeaders(list, kListBook, kListPage)));
    ASSERT_EQ(strip->Pictures().size(), 100u);
    // More near the view than the budget holds at 1 MiB each.
    const auto near =
        std::count_if(strip->Pictures().begin(), strip->Pictures().end(),
                      [&](const CPictureWnd* picture) { return NearTheView(picture); });
    // Makes sure the test can fail: shifting by 20 counts 1 MiB for each picture near the view,
    // and the sum has to exceed the budget before keeping within it means anything.
    ASSERT_GT(static_cast<std::size_t>(near) << 20, CPictureView::kMaxHeldBitmapBytes);
    ASSERT_TRUE(DownloadsEnded());

    EXPECT_LE(strip->HeldBitmapBytes(), CPictureView::kMaxHeldBitmapBytes);
    if (row.refusal != nullptr) {
        for (std::size_t position = 0; position < strip->Pictures().size(); ++position) {
            const CThumbnailWnd* thumbnail = Thumbnail(*strip, position);
            // Pictures far from the view were never asked for, so they have neither failed nor got
            // a tooltip.
            if (!NearTheView(thumbnail))
                continue;
            EXPECT_TRUE(thumbnail->DownloadFailed()) << position;
            EXPECT_EQ(thumbnail->toolTip(), QStringLiteral("This picture could not be loaded: ") +
                                                QString::fromUtf8(row.refusal))
                << position;
        }
        EXPECT_EQ(messages.Current(),
                  QStringLiteral("A picture of this page could not be loaded: ") +
                      QString::fromUtf8(row.refusal));
        return;
    }
    // The budget held the rest back, and the strip said so.
    for (const CPictureWnd* picture : strip->Pictures()) {
        // Nothing is scrolled, so windows that end above the viewport's bottom are on view. These
        // must have their bitmaps even when the budget runs out for those further down. Index - 1
        // is the position, as each of the 100 lines got a window.
        if (picture->geometry().bottom() < strip->viewport()->height()) {
            EXPECT_NE(Thumbnail(*strip, picture->PictureIndex() - 1)->Bitmap(), nullptr)
                << picture->PictureIndex();
        }
    }
    EXPECT_EQ(messages.Current(), QStringLiteral("Some pictures of this page are not shown: "
                                                 "together they would take more memory than "
                                                 "the strip allows."));
}

// The first two rows are refused for different reasons. 1024 x 1024 pixels exceed what a small
// version may take at all, whereas 256 x 256 come to only 256 KiB painted and are refused because
// their line announces 100000 x 1.
INSTANTIATE_TEST_SUITE_P(Bitmaps, FlatWindows,
                         testing::Values(
                             // The reviewer's lines, each picture 4 MiB once painted: 100 of
                             // them would hold 500 MiB with their pixels.
                             FlatCase{"LargerThanAThumbnailCanBe", 100000, 1, 1024, 1024, 8,
                                      "the reply is larger than the reader accepts."},
                             FlatCase{"NotTheSizeTheirLinesGive", 100000, 1, 256, 256, 8,
                                      "the picture is not the size the page's picture list gives."},
                             // 32 KiB of pixels and 1 MiB painted each, as their lines say:
                             // 103 MiB for the hundred.
                             FlatCase{"EachFitsButNotAllTogether", 16384, 16, 16384, 16, 1,
                                      nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A small version that is not the size its header line gives is refused,
// but for the rounding of a fit; a line without a size takes any.
struct SizeCase {
    const char* name;
    const char* line;
    int width; // of the bitmap the server sends
    int height;
    // Whether the bitmap is taken; if not, the download counts as failed and the tooltip gives the
    // reason.
    bool shown;
};
void PrintTo(const SizeCase& row, std::ostream* out) {
    *out << row.name;
}

class SmallPictureSizes : public ScriptedStrip, public testing::WithParamInterface<SizeCase> {};

// Taken and failed have to be exact opposites here, so that a refused bitmap cannot leave the
// thumbnail without either a picture or an explanation.
TEST_P(SmallPictureSizes, MatchTheirHeaderLines) {
    const SizeCase& row = GetParam();
    server.SetDefaultReply(Bitmap("", row.width, row.height));
    Read(row.line);
    CThumbnailWnd* thumbnail = Thumbnail(strip, 0);
    ASSERT_TRUE(RunUntil([&] { return !thumbnail->IsDownloading(); }));
    EXPECT_EQ(thumbnail->Bitmap() != nullptr, row.shown);
    EXPECT_EQ(thumbnail->DownloadFailed(), !row.shown);
    if (!row.shown) {
        EXPECT_EQ(thumbnail->toolTip(), QStringLiteral("This picture could not be loaded: the "
                                                       "picture is not the size the page's "
                                                       "picture list gives."));
    }
}

// One pixel either way is accepted, 41 x 19 for a line of 40 x 20, but 42 is refused. A size of 0
// x 0 means that the line gives none and any bitmap passes; a negative size is not treated like
// that and matches nothing the server sends here.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallPictureSizes,
    testing::Values(SizeCase{"AsItsLineSays", "A,DIB,n,0,0,40,20,0,0\n", 40, 20, true},
                    SizeCase{"OnePixelOffEachWay", "A,DIB,n,0,0,40,20,0,0\n", 41, 19, true},
                    SizeCase{"TwoPixelsWider", "A,DIB,n,0,0,40,20,0,0\n", 42, 20, false},
                    SizeCase{"TwiceAsLarge", "A,DIB,n,0,0,40,20,0,0\n", 80, 40, false},
                    SizeCase{"ALineOfNegativeSizes", "A,DIB,n,0,0,-40,-20,0,0\n", 40, 20, false},
                    SizeCase{"ALineWithoutASize", "A,DIB,n,0,0,0,0,0,0\n", 80, 40, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
