/*
 * Tests message boxes without showing one, and the texts of the string table. The answer of a box
 * nobody attends follows from its style alone. A MessageBoxRecorder takes over the answering while
 * it lives: it keeps what would have been shown and hands out queued answers first, then that
 * default. The tests that raise boxes create a recorder before the first one, as the order
 * matters.
 */
#include "platform/MessageBox.h"

#include "res/StringTable.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>
#include <ostream>

struct DefaultAnswerCase {
    const char* name;
    unsigned style;
    int expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const DefaultAnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class MessageBoxDefaultAnswer : public ::testing::TestWithParam<DefaultAnswerCase> {};

TEST_P(MessageBoxDefaultAnswer, FollowsButtonsAndDefaultButton) {
    EXPECT_EQ(DefaultAnswer(GetParam().style), GetParam().expected);
}

// The icon bits have no effect on the answer. A default button the box does not have falls back on
// the first: MB_OK with MB_DEFBUTTON2 still gives IDOK.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxDefaultAnswer,
    ::testing::Values(
        DefaultAnswerCase{"Ok", MB_OK, IDOK},
        DefaultAnswerCase{"YesNoFirst", MB_YESNO | MB_ICONERROR, IDYES},
        DefaultAnswerCase{"YesNoSecond", MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2, IDNO},
        DefaultAnswerCase{"YesNoCancelThird", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        DefaultAnswerCase{"OkWithMissingSecond", MB_OK | MB_DEFBUTTON2, IDOK}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBox, CaptionIsApplicationTitleUnlessGiven) {
    MessageBoxRecorder recorder;
    // This overload takes a string table id and loads the text; the next takes the text itself.
    ShowMessageBox(nullptr, IDS_NOT_CONNECTED);
    ShowMessageBox(nullptr, QStringLiteral("x"), MB_OK | MB_ICONERROR,
                   QStringLiteral("Invalid Entry"));
    ASSERT_EQ(recorder.Shown().size(), 2u);
    EXPECT_EQ(recorder.Shown()[0].caption, QStringLiteral("ULKReader"));
    EXPECT_TRUE(recorder.Shown()[0].text.startsWith(
        QStringLiteral("Currently you are not connected to any library.")));
    EXPECT_EQ(recorder.Shown()[1].caption, QStringLiteral("Invalid Entry"));
    EXPECT_EQ(recorder.Shown()[1].style, unsigned(MB_OK | MB_ICONERROR));
}

TEST(MessageBox, QueuedAnswersAreUsedInOrderThenDefaults) {
    MessageBoxRecorder recorder;
    recorder.QueueAnswer(IDYES);
    // The style alone would give IDNO, so IDYES proves that the queued answer was used. The second
    // call finds the queue empty and gets the default.
    EXPECT_EQ(ShowMessageBox(nullptr, IDS_NOTE_NOT_SAVED, MB_YESNO | MB_DEFBUTTON2), IDYES);
    EXPECT_EQ(ShowMessageBox(nullptr, IDS_NOTE_NOT_SAVED, MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST(MessageBox, RecorderRestoresPreviousAnswerer) {
    MessageBoxRecorder outer;
    {
        // The inner scope ends this recorder first, and its destructor puts the outer one back.
        // Recorders have to end in the reverse order of their creation.
        MessageBoxRecorder inner;
        ShowMessageBox(nullptr, QStringLiteral("inner"));
        EXPECT_EQ(inner.Shown().size(), 1u);
    }
    ShowMessageBox(nullptr, QStringLiteral("outer"));
    // One box only: the inner recorder does not pass its boxes on.
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Shown()[0].text, QStringLiteral("outer"));
}

TEST(StringTable, PromptsSplitIntoStatusTextAndTooltip) {
    EXPECT_EQ(StatusPromptOf(ID_CONNECT_TO_LIBRARY), QStringLiteral("Connect to an ULK library"));
    EXPECT_EQ(TooltipOf(ID_CONNECT_TO_LIBRARY), QStringLiteral("Connect"));
    // A prompt without a tooltip part gives an empty string.
    EXPECT_EQ(TooltipOf(ID_PRINT_CONTENTS_SETUP), QString());
    EXPECT_EQ(LoadStringResource(IDS_IDLE_MESSAGE), QStringLiteral("Ready"));
}
