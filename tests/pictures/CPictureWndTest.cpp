/*
 * Checks a picture window from the outside: tests build one on a recording parent, grab its
 * pixels, send it clicks, keys and commands, and read back its state. A derived class that paints
 * solid blue stands in for real content, so a probed pixel tells picture from shadow, marker or
 * blank. The parent's preset result decides whether a note message is accepted, and its list of
 * received messages shows what the window sent. Both that result and the caption are fixture state
 * and must be set before the step that reads them. The shadow size is shared by the whole class of
 * windows, so it is set before each window is made and put back after each test.
 */
#include "pictures/CPictureWnd.h"

#include "RecordingWindow.h"
#include "pictures/PictureFrameGeometry.h"
#include "platform/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptSamples.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

// qRgb gives full alpha, which is also what a Format_RGB32 image reports, so these can be compared
// with grabbed pixels for exact equality.
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(128, 128, 128);

// Paints its picture solid blue and counts what the base asks of it.
class BluePicture : public CPictureWnd {
public:
    // The ratio is width to height and has to be known before Create, which is given a width but
    // no height: 96 pixels of picture at ratio 2 make it 48 high.
    explicit BluePicture(float ratio) { aspectRatio = ratio; }
    int selects = 0;
    int deselects = 0;
    int properties = 0;

protected:
    void OnSelect() override { ++selects; }
    void OnDeselect() override { ++deselects; }
    void DrawPicture(QPainter& painter, const PixelRect& rect) override {
        painter.fillRect(rect.ToQRect(), QColor(kBlue));
    }
    void OnRequestDone(WPARAM, LPARAM) override {}
    void ShowProperties() override { ++properties; }
};

// A range rather than one exact colour. The green limits keep this apart from IsMagenta (above 180
// against below 120), and the picture's blue fails both through its red of 0.
bool IsYellow(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) > 180 && qBlue(pixel) < 150;
}
bool IsMagenta(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) > 180;
}

// Holds one picture window with the parent it reports to. Tests call Make first and then drive the
// window through the reference it returns.
class PictureWindow : public testing::Test {
protected:
    // The shadow size is static and outlives the window, so without this a test's value would leak
    // into later tests in the same process.
    void TearDown() override { CPictureWnd::SetShadowSize(5 * 5 * 5); }

    // A window of the given width on a parent of its own, with the shadow
    // the strip would give for shadowWidth.
    BluePicture& Make(int width, float ratio, bool hasNote, int availableWidth) {
        // Must come before Create, as the layout depends on it: a value of 100 leaves 96 of 100
        // pixels for the picture, while 0 gives no shadow and the full width.
        CPictureWnd::SetShadowSize(availableWidth);
        // A second Make in the same test destroys the earlier window, so references returned
        // before it are no longer valid.
        picture = std::make_unique<BluePicture>(ratio);
        PictureHeader header;
        header.book = 2;
        header.page = 9;
        // This index comes back as the lParam of WM_SHOW_NOTE, which the click test checks.
        header.pictureIndex = 3;
        header.caption = caption;
        header.hasNote = hasNote;
        // The bottom is left at 0 because the height follows from the ratio, shadow and caption.
        PixelRect rect{0, 0, width, 0};
        EXPECT_TRUE(picture->Create(header, rect, &parentWidget, parent.Handle(), 300));
        parentWidget.resize(width + 20, rect.bottom + 20);
        parentWidget.show();
        return *picture;
    }
    QImage Grab() { return picture->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint Inside(const PixelRect& rect) const {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // Copied into the header by Make, so a test that wants another caption has to assign it
    // beforehand.
    std::string caption = "Fig 1"; // UTF-8, as the request layer delivers it
    QWidget parentWidget;
    RecordingWindow parent;
    MessageBoxRecorder boxes;
    // Declared last and so destroyed first, while both parents still exist. A Qt parent deletes
    // the children it still has, which would clash with this pointer's ownership.
    std::unique_ptr<BluePicture> picture;
};

TEST_F(PictureWindow, RaisedLookHasItsShadowBandsAndCaption) {
    BluePicture& window = Make(100, 2.0f, false, 100); // shadow 4
    // 100 less the shadow of 4 is 96, and 96 / 2 gives 48 for the picture. The rest is 14 for the
    // caption, 4 for the shadow and 3 for the strip above the picture.
    ASSERT_EQ(window.height(), 48 + 14 + 4 + 3);
    EXPECT_EQ(window.PictureRectangle(), (PixelRect{0, 3, 96, 51}));
    const QImage image = Grab();
    struct Probe {
        int x, y;
        QRgb colour;
    };
    // Right and bottom edges are exclusive: (95, 50) is the last blue pixel of (0, 3)-(96, 51).
    // The shadow is offset from the picture, so its bands start late: (97, 4) and (1, 52) are
    // still white while (97, 30) and (50, 53) are grey.
    for (const Probe probe : {Probe{50, 1, kWhite}, Probe{97, 4, kWhite}, Probe{97, 30, kGrey},
                              Probe{1, 52, kWhite}, Probe{50, 53, kGrey}, Probe{50, 20, kBlue},
                              Probe{0, 3, kBlue}, Probe{95, 50, kBlue}, Probe{98, 60, kWhite}}) {
        EXPECT_EQ(image.pixel(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
    }
    // The caption is written in the white band below the shadow.
    int inked = 0;
    // The picture ends at 51 and the shadow at 55, which leaves the 14 rows from 55 to 68 for the
    // caption.
    for (int y = 55; y < 69; ++y)
        for (int x = 0; x < 100; ++x)
            inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(inked, 10);
}

TEST_F(PictureWindow, PressedLookMovesThePictureByTheShadow) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    window.SetSelected(true);
    // The raised rectangle (0, 3)-(96, 51) moved by 4 both ways. It keeps its size and now covers
    // the shadow's place, leaving white at the left and top.
    EXPECT_EQ(window.PictureRectangle(), (PixelRect{4, 7, 100, 55}));
    const QImage image = Grab();
    EXPECT_EQ(image.pixel(2, 30), kWhite);
    EXPECT_EQ(image.pixel(50, 5), kWhite);
    EXPECT_EQ(image.pixel(99, 30), kBlue); // where the shadow was
    EXPECT_EQ(image.pixel(50, 54), kBlue);
    EXPECT_EQ(image.pixel(4, 7), kBlue);
    EXPECT_EQ(window.selects, 1);
    window.SetSelected(true); // no change: not told again
    EXPECT_EQ(window.selects, 1);
}

// One row of the marker test, placed on either side of the 48 pixel limit, with the note closed
// and open.
struct MarkerCase {
    const char* name;
    int width; // with no shadow the picture is this wide and as high
    bool noteShown;
    bool small;
    QPoint paper; // a point of the note's paper in window coordinates
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const MarkerCase& row, std::ostream* out) {
    *out << row.name;
}

class Marker : public PictureWindow, public testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, IsSmallUnder48PixelsAndMagentaWhileTheNoteIsOpen) {
    const MarkerCase& row = GetParam();
    BluePicture& window = Make(row.width, 1.0f, true, 0);
    ASSERT_EQ(window.PictureRectangle().Width(), row.width);
    ASSERT_EQ(window.PictureRectangle().Height(), row.width);
    EXPECT_EQ(window.UsesSmallMarker(), row.small);
    // The marker sits in the top right corner: at width 47 it spans x from 31 to 47, at width 48
    // from 16 to 48.
    const int size = row.small ? 16 : 32;
    EXPECT_EQ(window.GetMarkerRect(), (PixelRect{row.width - size, 0, row.width, size}));
    window.SetNoteShown(row.noteShown);
    const QRgb paper = Grab().pixel(row.paper);
    EXPECT_TRUE(row.noteShown ? IsMagenta(paper) : IsYellow(paper)) << std::hex << paper;
    // Just left of the marker the picture shows.
    EXPECT_EQ(Grab().pixel(row.width - size - 1, 10), kBlue);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Marker,
                         testing::Values(MarkerCase{"Small47", 47, false, true, {35, 12}},
                                         MarkerCase{"SmallOpen47", 47, true, true, {35, 12}},
                                         MarkerCase{"Large48", 48, false, false, {30, 27}},
                                         MarkerCase{"LargeOpen48", 48, true, false, {30, 27}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureWindow, NoMarkerWithoutANote) {
    Make(48, 1.0f, false, 0);
    // The same point is note paper in the Large48 case, so blue here shows that the marker is left
    // out.
    EXPECT_EQ(Grab().pixel(30, 27), kBlue);
}

// One click with the parent's answer and the state expected afterwards.
struct ClickCase {
    const char* name;
    bool hasNote;
    QPoint point;
    LRESULT answer; // of the strip to WM_SHOW_NOTE
    bool selected;
    bool noteShown;
    bool sentShowNote;
};
void PrintTo(const ClickCase& row, std::ostream* out) {
    *out << row.name;
}

class LeftClick : public PictureWindow, public testing::WithParamInterface<ClickCase> {};

// The window is 100 wide with shadow 4: picture (0, 3)-(96, 51), marker
// (64, 0)-(96, 32).
TEST_P(LeftClick, OpensTheNoteOnTheLiveMarkerElseTogglesTheSelection) {
    const ClickCase& row = GetParam();
    BluePicture& window = Make(100, 2.0f, row.hasNote, 100);
    parent.result = row.answer;
    QTest::mouseClick(&window, Qt::LeftButton, {}, row.point);
    EXPECT_EQ(window.IsSelected(), row.selected);
    EXPECT_EQ(window.IsNoteShown(), row.noteShown);
    // The count also proves the negative cases: selecting the picture or clicking outside it sends
    // the parent nothing.
    ASSERT_EQ(parent.received.size(), row.sentShowNote ? 1u : 0u);
    if (row.sentShowNote) {
        EXPECT_EQ(parent.received[0].message, WM_SHOW_NOTE);
        EXPECT_EQ(parent.received[0].wParam, reinterpret_cast<WPARAM>(&window));
        EXPECT_EQ(parent.received[0].lParam, 3);
    }
}

// The marker reaches into the 3 pixel strip above the picture, so (80, 1) opens a note but does
// nothing without one. A refused click on the marker leaves the note closed and does not fall
// through to selecting. Shadow (x from 96) and caption (y from 55) ignore clicks.
INSTANTIATE_TEST_SUITE_P(
    Points, LeftClick,
    testing::Values(ClickCase{"Picture", true, {20, 30}, 1, true, false, false},
                    ClickCase{"LiveMarker", true, {80, 10}, 1, false, true, true},
                    ClickCase{"LiveMarkerRefused", true, {80, 10}, 0, false, false, true},
                    ClickCase{"MarkerTopStrip", true, {80, 1}, 1, false, true, true},
                    ClickCase{"MarkerAreaWithoutNote", false, {80, 10}, 1, true, false, false},
                    ClickCase{"TopStripWithoutNote", false, {80, 1}, 1, false, false, false},
                    ClickCase{"Shadow", true, {98, 30}, 1, false, false, false},
                    ClickCase{"Caption", true, {20, 60}, 1, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureWindow, ASecondClickDeselects) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    QTest::mouseClick(&window, Qt::LeftButton, {}, {20, 30});
    QTest::mouseClick(&window, Qt::LeftButton, {}, {20, 30});
    EXPECT_FALSE(window.IsSelected());
    EXPECT_EQ(window.deselects, 1);
}

TEST_F(PictureWindow, HandCursorsOverThePictureAndTheLiveMarker) {
    BluePicture& window = Make(100, 2.0f, true, 100);
    QTest::mouseMove(&window, {80, 10});
    // Copied at once, since the next mouse move replaces the window's cursor.
    const QCursor overMarker = window.cursor();
    QTest::mouseMove(&window, {20, 30});
    const QCursor overPicture = window.cursor();
    QTest::mouseMove(&window, {20, 60});
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    ASSERT_EQ(overMarker.shape(), Qt::BitmapCursor);
    ASSERT_EQ(overPicture.shape(), Qt::BitmapCursor);
    EXPECT_EQ(overMarker.hotSpot(), QPoint(5, 1));
    EXPECT_EQ(overPicture.hotSpot(), QPoint(5, 1));
    // Both hands share a hot spot, so only their images tell them apart.
    EXPECT_NE(overMarker.pixmap().toImage(), overPicture.pixmap().toImage());
}

QStringList Texts(QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST_F(PictureWindow, PopupMenuOffersAddOrDeleteNote) {
    BluePicture& window = Make(100, 2.0f, true, 100);
    const QStringList common{QStringLiteral("&Copy"), QStringLiteral("&Save"),
                             QStringLiteral("&Properties"), QStringLiteral("-")};
    EXPECT_EQ(Texts(*window.MakePopupMenu()), common + QStringList{QStringLiteral("&Delete note")});
    // The parent accepts, so the same command first deletes the note and then, with none left,
    // adds one. With 0 the state would stay as it was.
    parent.result = 1;
    window.OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].message, WM_DELETE_NOTE);
    EXPECT_FALSE(window.HasNote());
    EXPECT_EQ(Texts(*window.MakePopupMenu()), common + QStringList{QStringLiteral("&Add note")});
    window.OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    EXPECT_EQ(parent.received.back().message, WM_NEW_NOTE);
    EXPECT_TRUE(window.HasNote());
    EXPECT_TRUE(window.IsNoteShown());
}

TEST_F(PictureWindow, ARefusedNoteCommandChangesNothing) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    parent.result = 0;
    window.OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    EXPECT_FALSE(window.HasNote());
    EXPECT_FALSE(window.IsNoteShown());
}

TEST_F(PictureWindow, SaveAndCopyArePlaceholdersAndPropertiesAsksTheDerivedClass) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    window.OnCommand(CPictureWnd::ID_PICTURE_SAVE);
    window.OnCommand(CPictureWnd::ID_PICTURE_COPY);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(boxes.Shown()[0].text.endsWith(QStringLiteral("ULKReader version 2")));
    window.OnCommand(CPictureWnd::ID_PICTURE_PROPERTIES);
    EXPECT_EQ(window.properties, 1);
}

// Chooses an action of the popup menu once it is open.
void ChooseFromPopupWhenOpen(const QString& text) {
    // Queued before the click or key that opens the menu, because that call returns only after the
    // menu closes. The zero timer fires from the event loop while the menu is up. The text is
    // captured by value, as the argument may be gone by then.
    QTimer::singleShot(0, [text] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

TEST_F(PictureWindow, RightButtonAndMenuKeyOpenThePopup) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    ChooseFromPopupWhenOpen(QStringLiteral("&Properties"));
    QTest::mouseClick(&window, Qt::RightButton, {}, {20, 30});
    EXPECT_EQ(window.properties, 1);
    ChooseFromPopupWhenOpen(QStringLiteral("&Properties"));
    QTest::keyClick(&window, Qt::Key_Menu);
    EXPECT_EQ(window.properties, 2);
    // Neither the right click on the picture nor the Menu key counts as a selecting click.
    EXPECT_FALSE(window.IsSelected());
}

TEST_F(PictureWindow, EnterTogglesTheSelectionAndTheCaptionNamesTheWindow) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(window.IsSelected());
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_FALSE(window.IsSelected());
    EXPECT_EQ(window.accessibleName(), QStringLiteral("Fig 1"));
}

TEST_F(PictureWindow, KeyNOpensTheNoteOfAPictureThatHasOne) {
    BluePicture& window = Make(100, 2.0f, true, 100);
    QTest::keyClick(&window, Qt::Key_N);
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].message, WM_SHOW_NOTE);
    EXPECT_TRUE(window.IsNoteShown());
    EXPECT_FALSE(window.IsSelected());
    BluePicture& without = Make(100, 2.0f, false, 100);
    QTest::keyClick(&without, Qt::Key_N);
    // The messages of the first window are still in the list, so a count that stays at 1 means the
    // key sent nothing for a picture without a note.
    EXPECT_EQ(parent.received.size(), 1u);
}

TEST_F(PictureWindow, DeselectMessageDeselects) {
    BluePicture& window = Make(100, 2.0f, false, 100);
    window.SetSelected(true);
    EXPECT_EQ(window.WindowProc(WM_DESELECT_PICTURE, 0, 0), 0);
    EXPECT_FALSE(window.IsSelected());
}

class CaptionScripts : public PictureWindow, public testing::WithParamInterface<ScriptSample> {};

TEST_P(CaptionScripts, NameTheWindowWithEveryCharacter) {
    // Set before Make, which copies it into the header.
    caption = GetParam().utf8;
    BluePicture& window = Make(100, 2.0f, false, 100);
    EXPECT_EQ(window.accessibleName(), QString::fromUtf8(GetParam().utf8));
}

INSTANTIATE_TEST_SUITE_P(Scripts, CaptionScripts, testing::ValuesIn(ScriptSamples()),
                         ScriptSampleName());

} // namespace
