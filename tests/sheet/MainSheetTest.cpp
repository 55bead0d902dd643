// The book sheet as the frame opens it, and the print setup dialog.

#include "frame/CMainSheet.h"
#include "frame/CPrintContentsDialog.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "sheet/CIndexPage.h"
#include "sheet/SheetPlacement.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the dialog modally and, once its event loop runs, the check, which
// must end the dialog.
template <typename Dialog> int RunModal(Dialog& dialog, std::function<void()> check) {
    // The timer is set before DoModal blocks and fires only from inside the modal loop, so the
    // check sees the dialog as it is when open. The check may capture the caller's locals by
    // reference, because the caller waits here until the dialog has ended.
    QTimer::singleShot(0, &dialog, std::move(check));
    return dialog.DoModal();
}

std::vector<std::string> TabCaptions(const QTabWidget& tabs) {
    std::vector<std::string> captions;
    for (int i = 0; i < tabs.count(); ++i) {
        captions.push_back(tabs.tabText(i).toStdString());
    }
    return captions;
}

// The parameter is the index of the tab the sheet is asked to open on, 0 to 4.
class BookSheet : public ::testing::TestWithParam<int> {
protected:
    // No library: a page that asks the server says so in a message box.
    void SetUp() override { DisconnectFromServer(); }
    MessageBoxRecorder boxes_;
};

TEST_P(BookSheet, OpensOnTheCommandsTabWithAllFiveInOrder) {
    const int start = GetParam();
    CMainSheet sheet(nullptr, start);
    // No tab has index -1, so the comparison below fails if the check never ran.
    int shownTab = -1;
    std::vector<std::string> captions;
    RunModal(sheet, [&] {
        shownTab = sheet.Tabs()->currentIndex();
        captions = TabCaptions(*sheet.Tabs());
        sheet.done(0);
    });
    EXPECT_EQ(shownTab, start);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Contents", "Find", "Index", "Author", "Book Info"}));
    EXPECT_TRUE(sheet.windowTitle().isEmpty());
    // Only the page shown is initialised: the contents ask the (absent)
    // library only when the sheet opens on them.
    EXPECT_EQ(boxes_.Shown().size(), start == 0 ? 1u : 0u);
}

// Indexed by the start page, so the order must follow the tabs. "BookInfo" has no blank because
// GoogleTest allows only letters, digits and underscores in test names.
std::string StartPageName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Contents", "Find", "Index", "Author", "BookInfo"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(StartPages, BookSheet, ::testing::Values(0, 1, 2, 3, 4), StartPageName);

TEST(BookSheetTabs, APageIsInitialisedWhenFirstSelected) {
    MessageBoxRecorder boxes;
    // Opens on Author (3), so the index page (2) exists but hasn't been shown, and its list is
    // still empty.
    CMainSheet sheet(nullptr, 3);
    int indexRows = -1;
    RunModal(sheet, [&] {
        auto* list = sheet.findChild<QTreeWidget*>(QStringLiteral("indexList"));
        const int before = list->topLevelItemCount();
        sheet.Tabs()->setCurrentIndex(2);
        indexRows = list->topLevelItemCount();
        // Leaves the index page and comes back: filling the list on every selection would give six
        // rows instead of three.
        sheet.Tabs()->setCurrentIndex(3);
        sheet.Tabs()->setCurrentIndex(2);
        EXPECT_EQ(before, 0);
        EXPECT_EQ(list->topLevelItemCount(), 3) << "selecting it again adds nothing";
        sheet.done(0);
    });
    EXPECT_EQ(indexRows, 3);
}

TEST(BookSheetTabs, OutOfRangeStartOpensOnTheContents) {
    MessageBoxRecorder boxes;
    // The tabs run from 0 to 4, so 9 names none of them. The constructor itself settles the tab,
    // as the sheet is never run here.
    CMainSheet sheet(nullptr, 9);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
}

// Tops up to and including 14 stay as they are; from 15 on, 14 is taken off: 15 gives 1 and 100
// gives 86. The result is therefore never negative for a sheet placed on the screen.
struct PlacementCase {
    const char* name;
    int placedTop;
    int shownTop;
};

void PrintTo(const PlacementCase& row, std::ostream* out) {
    *out << row.name;
}

class SheetPlacements : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SheetPlacements, LiftTheSheetBy14PixelsWhenItIsLowerThanThat) {
    // Tests the arithmetic alone first; the rest checks that a sheet really applies it when it
    // opens.
    EXPECT_EQ(RaisedSheetTop(GetParam().placedTop), GetParam().shownTop);

    MessageBoxRecorder boxes;
    // Starting on Book Info keeps the contents page uninitialised, so no library is asked for
    // anything.
    CMainSheet sheet(nullptr, 4);
    sheet.move(40, GetParam().placedTop); // where the platform would have placed it
    QPoint shown;
    RunModal(sheet, [&] {
        // Read while the sheet is open, as only opening it moves it. The left edge must stay at
        // 40.
        shown = sheet.pos();
        sheet.done(0);
    });
    EXPECT_EQ(shown, QPoint(40, GetParam().shownTop));
}

INSTANTIATE_TEST_SUITE_P(Tops, SheetPlacements,
                         ::testing::Values(PlacementCase{"At10Stays", 10, 10},
                                           PlacementCase{"At14Stays", 14, 14},
                                           PlacementCase{"At15GoesTo1", 15, 1},
                                           PlacementCase{"At100GoesTo86", 100, 86}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Print setup ------------------------------------------------------------

std::vector<std::string> CheckedButtons(const QDialog& dialog) {
    std::vector<std::string> checked;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // A button that can't be checked reports false, so plain push buttons drop out. Names come
        // in the order findChildren returns them, which the expected lists rely on.
        if (button->isChecked()) {
            checked.push_back(button->objectName().toStdString());
        }
    }
    return checked;
}

TEST(PrintContentsSetup, StartsClearedEveryTime) {
    // The first round leaves choices checked and accepts the dialog; the second would find them
    // again if a new dialog took over earlier choices.
    for (int opening = 0; opening < 2; ++opening) {
        CPrintContentsDialog dialog(nullptr);
        std::vector<std::string> atStart;
        std::vector<std::string> chosen;
        int buttons = 0;
        RunModal(dialog, [&] {
            atStart = CheckedButtons(dialog);
            buttons = static_cast<int>(dialog.findChildren<QAbstractButton*>().size());
            // printNotes is clicked first and loses its check to printCurrentChapter, as both are
            // range buttons. printImages lies outside that group and keeps its own, so three
            // clicks leave two buttons checked.
            for (const char* name : {"printNotes", "printCurrentChapter", "printImages"}) {
                dialog.findChild<QAbstractButton*>(QLatin1String(name))->click();
            }
            chosen = CheckedButtons(dialog);
            dialog.done(QDialog::Accepted);
        });
        EXPECT_TRUE(atStart.empty()) << "opening " << opening;
        EXPECT_EQ(buttons, 6);
        EXPECT_EQ(chosen, (std::vector<std::string>{"printCurrentChapter", "printImages"}))
            << "the range buttons are one group";
    }
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    int result;
};

void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.name;
}

class PrintContentsKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PrintContentsKeys, EndTheDialog) {
    CPrintContentsDialog dialog(nullptr);
    // The key alone has to end the dialog, since this check never calls done; DoModal then returns
    // the result that belongs to the key.
    const int result = RunModal(dialog, [&] { QTest::keyClick(&dialog, GetParam().key); });
    EXPECT_EQ(result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Keys, PrintContentsKeys,
                         ::testing::Values(KeyCase{"Enter", Qt::Key_Return, QDialog::Accepted},
                                           KeyCase{"Escape", Qt::Key_Escape, QDialog::Rejected}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
