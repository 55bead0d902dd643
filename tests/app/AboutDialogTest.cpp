/*
 * Checks the About dialog's title, version text, icon placing and the keys that close it.
 */
#include "app/CAboutDialog.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class AboutDialogTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, so the fixture holds one before the test body makes a dialog.
    TestApplication<QApplication> application_;
};

} // namespace

TEST_F(AboutDialogTest, ShowsCaptionIconAndVersion) {
    CAboutDialog about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About ULKReader"));
    auto* version = about.findChild<QLabel*>(QStringLiteral("versionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("ULKReader Version 1.0"));
    // The icon sits left of the text, as the template places them.
    bool hasIcon = false;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            hasIcon = true;
            // QRect's right() is the last column inside the rectangle, so an icon that touches the
            // text without overlap passes.
            EXPECT_LT(label->geometry().right(), version->geometry().left());
        }
    }
    EXPECT_TRUE(hasIcon);
}

// Joins the fixture with a key parameter, so the test runs once for each key listed below.
class AboutDialogKeys : public AboutDialogTest, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(AboutDialogKeys, KeyEndsTheDialog) {
    CAboutDialog about;
    about.show();
    QTest::keyClick(&about, GetParam());
    EXPECT_FALSE(about.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutDialogKeys,
                         ::testing::Values(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape));
