// The library dialog against a main window of the test's own, which answers
// WM_CHECK_USER as told: status texts, auto close, the invalid-entry
// message, the host list, Disconnect, the template's tab order.

#include "app/CLibraryDialog.h"
#include "net/ServerRequestLayer.h"
#include "platform/MainWindow.h"
#include "platform/MessageWindow.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "sheet/ContentsCache.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Stands for the main frame: answers the user check and counts the asks.
class CheckingWindow : public MessageWindow {
public:
    // Only WM_CHECK_USER gets the answer and is counted. Any other message reaching the window
    // returns 0 and leaves checks alone, so a test can read checks as the number of times the
    // dialog asked.
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
        if (message == WM_CHECK_USER) {
            ++checks;
        }
        return message == WM_CHECK_USER ? answer : 0;
    }
    LRESULT answer = 0;
    int checks = 0;
};

// The session and the main window are shared by the whole process, so each test starts
// disconnected, with one known host, no user and this fixture's frame as the main window. The host
// list is left empty so that a test sees just the hosts it adds itself.
class LibraryDialogTest : public ::testing::Test {
protected:
    LibraryDialogTest() {
        DisconnectFromServer();
        SessionState& session = Session();
        session.serverHost = "localhost";
        session.userName.clear();
        session.password.clear();
        session.libraryList.clear();
        SetMainWindow(frame_.Handle());
    }
    ~LibraryDialogTest() override {
        DisconnectFromServer();
        // The members are destroyed only after this body, so the main window is cleared while
        // frame_ still exists and no handle to a destroyed window stays behind.
        SetMainWindow(WindowHandle());
    }

    // Looks a control up by both type and object name. ASSERT_NE needs a function that returns
    // void, so a missing control is recorded with its name and the null pointer is still returned.
    template <typename Control> Control* Find(const CLibraryDialog& dialog, const char* name) {
        auto* control = dialog.findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Fills the fields as a user would and presses Connect.
    void Connect(CLibraryDialog& dialog, const QString& host, const QString& user,
                 const QString& password) {
        // The host is typed into the edit field rather than picked, so it need not be in the list
        // yet.
        Find<QComboBox>(dialog, "hostBox")->setEditText(host);
        Find<QLineEdit>(dialog, "userNameEdit")->setText(user);
        Find<QLineEdit>(dialog, "passwordEdit")->setText(password);
        QTest::mouseClick(Find<QPushButton>(dialog, "connectButton"), Qt::LeftButton);
    }

    // Declared first because Qt widgets need an application object: it is built before the other
    // members and destroyed after them.
    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    CheckingWindow frame_;
};

} // namespace

// The single host comes from the session's serverHost, as the fixture leaves libraryList empty.
// Auto close starts ticked, which the tests that call Connect without touching the box rely on.
TEST_F(LibraryDialogTest, FirstOpeningOffersLocalhostAndSaysDisconnected) {
    CLibraryDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose your ULK Library"));
    auto* hosts = Find<QComboBox>(dialog, "hostBox");
    ASSERT_EQ(hosts->count(), 1);
    EXPECT_EQ(hosts->itemText(0), QStringLiteral("localhost"));
    EXPECT_EQ(hosts->currentText(), QStringLiteral("localhost"));
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("DISCONNECTED"));
    EXPECT_TRUE(Find<QCheckBox>(dialog, "autoCloseCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Find<QLineEdit>(dialog, "statusEdit")->isReadOnly());
}

// Parameter rows print as their names.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
// googletest finds this through the row's own namespace, so it must stay in the global one beside
// CheckAnswer and Entry. The constraint keeps it to types with a name member.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// One answer of the main window to WM_CHECK_USER and the status text the dialog must show for it.
struct CheckAnswer {
    const char* name;
    LRESULT answer;
    const char* status;
};

class UserCheckAnswers : public LibraryDialogTest,
                         public ::testing::WithParamInterface<CheckAnswer> {};

// Runs once for each CheckAnswer row. The login is the same each time and only the frame's answer
// differs, so a difference in status or cache comes from that answer alone.
TEST_P(UserCheckAnswers, DecideTheStatus) {
    frame_.answer = GetParam().answer;
    // Gives the cache a book and one entry, so that emptying it can be told from never having
    // filled it.
    SharedContentsCache().StartBook(3);
    SharedContentsCache().Append(ContentsEntry{1, 0, 4, "Chapter"});
    CLibraryDialog dialog;
    // Unticked so that the accepted row does not end the dialog before its status is read.
    Find<QCheckBox>(dialog, "autoCloseCheck")->setChecked(false);
    Connect(dialog, QStringLiteral("localhost:8080"), QStringLiteral("anna"),
            QStringLiteral("secret"));
    EXPECT_EQ(frame_.checks, 1);
    EXPECT_EQ(dialog.StatusText(), QString::fromLatin1(GetParam().status));
    // The connection stays open whatever the server said of the user.
    EXPECT_TRUE(Session().connected.load());
    EXPECT_EQ(Session().userName, "anna");
    // Both sides must agree: for answer 0 the entry added above is gone, and for 1, 2, 3 and 7 it
    // is still there.
    EXPECT_EQ(Session().password, "secret");
    // Another library's contents differ: a success forgets the cached ones.
    EXPECT_EQ(SharedContentsCache().Entries().empty(), GetParam().answer == 0);
    // The book number stays 3 in every row, the accepted one included: forgetting the contents
    // drops the entries but not which book they belong to.
    EXPECT_EQ(SharedContentsCache().CachedBook(), 3);
    EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UserCheckAnswers,
    ::testing::Values(CheckAnswer{"Accepted", 0, "CONNECTED"},
                      CheckAnswer{"Rejected", 1, "ERROR: INVALID USER OR PASSWORD"},
                      CheckAnswer{"CheckFailed", 2, "ERROR: UNABLE TO CHECK USER"},
                      CheckAnswer{"Nonsense", 7, "ERROR: UNKNOWN STATE"},
                      // A main window that names no wait.
                      CheckAnswer{"TooManyAttempts", 3, "too many attempts; try again later"}),
    [](const auto& info) { return std::string(info.param.name); });

// Port numbers end at 65535, so 99999 can never be opened. The zero count shows that the dialog
// opens the connection first and sends WM_CHECK_USER only when that worked.
TEST_F(LibraryDialogTest, AHostThatCannotBeOpenedAsksNobody) {
    CLibraryDialog dialog;
    Connect(dialog, QStringLiteral("localhost:99999"), QStringLiteral("anna"), QString());
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("ERROR: UNABLE TO CONNECT"));
    EXPECT_EQ(frame_.checks, 0);
    EXPECT_FALSE(Session().connected.load());
}

// The same dialog is refused first and accepted second. Still being visible after the first click
// shows that the click alone does not close it, so the closing after the second is due to the
// answer 0.
TEST_F(LibraryDialogTest, AutoCloseEndsTheDialogOnSuccessOnly) {
    CLibraryDialog dialog;
    dialog.show();
    frame_.answer = 1;
    Connect(dialog, QStringLiteral("localhost"), QStringLiteral("anna"), QStringLiteral("x"));
    EXPECT_TRUE(dialog.isVisible());
    frame_.answer = 0;
    Connect(dialog, QStringLiteral("localhost"), QStringLiteral("anna"), QStringLiteral("x"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The key goes to the password field, not to the button, so the one check shows that Return
// reaches Connect from there. The name and password are both empty here, and the main window is
// asked all the same.
TEST_F(LibraryDialogTest, EnterPressesConnect) {
    CLibraryDialog dialog;
    dialog.show();
    auto* password = Find<QLineEdit>(dialog, "passwordEdit");
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(frame_.checks, 1);
}

// What is typed and what must come of it. userSent and passwordSent are compared with the session
// after the click, for refused entries too.
struct Entry {
    const char* name;
    const char* user;
    const char* password;
    const char* fieldNamed; // null: accepted
    const char* userSent;
    const char* passwordSent;
};

class LoginEntries : public LibraryDialogTest, public ::testing::WithParamInterface<Entry> {};

// The session is compared before the rows part ways, because a refused entry leaves its partly
// converted text there as well. An accepted row then needs one check and no message box; a refused
// one needs one box, no check and no connection.
TEST_P(LoginEntries, ForbiddenCharactersAreNamedByField) {
    const Entry& row = GetParam();
    CLibraryDialog dialog;
    Connect(dialog, QStringLiteral("localhost"), QString::fromLatin1(row.user),
            QString::fromLatin1(row.password));
    EXPECT_EQ(Session().userName, row.userSent);
    EXPECT_EQ(Session().password, row.passwordSent);
    if (row.fieldNamed == nullptr) {
        EXPECT_TRUE(boxes_.Shown().empty());
        EXPECT_EQ(frame_.checks, 1);
        return;
    }
    EXPECT_EQ(frame_.checks, 0);
    EXPECT_FALSE(Session().connected.load());
    // Stops the test here when the count is wrong, since the next line reads element 0.
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    const MessageBoxRequest& box = boxes_.Shown()[0];
    EXPECT_EQ(box.caption, QStringLiteral("Invalid Entry"));
    EXPECT_EQ(box.style, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(box.owner, &dialog);
    EXPECT_EQ(box.text,
              LoadStringResource(IDS_INVALID_CHARACTERS).arg(QString::fromLatin1(row.fieldNamed)));
}

// The name is converted before the password. In QuestionMarkInThePassword the name is done, "a b"
// to "a+b", before the password stops at its question mark. In BothFieldsOnlyTheNameIsNamed the
// name stops at once, so the password is neither converted nor named. A typed plus is refused as
// well: after conversion it would look like a blank.
INSTANTIATE_TEST_SUITE_P(
    Entries, LoginEntries,
    ::testing::Values(
        Entry{"TwoWordNameTravelsWithPlus", "anna maria", "open sesame", nullptr, "anna+maria",
              "open+sesame"},
        Entry{"EmptyPasswordIsAccepted", "anna", "", nullptr, "anna", ""},
        // The check stops at the character, blanks before it turned.
        Entry{"PlusInTheName", "anna+maria", "x", "User Name", "anna+maria", "x"},
        Entry{"QuestionMarkInThePassword", "a b", "wh at?", "Password", "a+b", "wh+at?"},
        Entry{"AmpersandAfterABlank", "a b&c d", "x", "User Name", "a+b&c d", "x"},
        Entry{"BothFieldsOnlyTheNameIsNamed", "a&b", "c?d", "User Name", "a&b", "c?d"}),
    [](const auto& info) { return std::string(info.param.name); });

// "LocalHost" differs from the listed "localhost" only in case, so the count stays 1 and the list
// keeps its old spelling, while serverHost takes the new one. The second host is new and makes it
// 2.
TEST_F(LibraryDialogTest, HostsAddedOnceIgnoringLetterCaseAndRememberedForNextTime) {
    {
        CLibraryDialog dialog;
        Connect(dialog, QStringLiteral("LocalHost"), QStringLiteral("anna"), QStringLiteral("x"));
        EXPECT_EQ(Session().serverHost, "LocalHost");
        EXPECT_EQ(Find<QComboBox>(dialog, "hostBox")->count(), 1);
        Connect(dialog, QStringLiteral("books.example:8080"), QStringLiteral("anna"),
                QStringLiteral("x"));
        EXPECT_EQ(Find<QComboBox>(dialog, "hostBox")->count(), 2);
    }
    // Read after the block has destroyed the first dialog, so the list and the login must have
    // been kept in the session for the next dialog to find.
    EXPECT_EQ(Session().libraryList, (std::vector<std::string>{"localhost", "books.example:8080"}));
    CLibraryDialog again;
    auto* hosts = Find<QComboBox>(again, "hostBox");
    ASSERT_EQ(hosts->count(), 2);
    EXPECT_EQ(hosts->currentText(), QStringLiteral("books.example:8080"));
    EXPECT_EQ(Find<QLineEdit>(again, "userNameEdit")->text(), QStringLiteral("anna"));
    // The login above used the password "x", yet a new dialog does not fill it in, unlike the user
    // name.
    EXPECT_TRUE(Find<QLineEdit>(again, "passwordEdit")->text().isEmpty());
    EXPECT_EQ(again.StatusText(), QStringLiteral("CONNECTED"));
}

TEST_F(LibraryDialogTest, DisconnectClosesTheConnectionAndKeepsTheDialog) {
    CLibraryDialog dialog;
    dialog.show();
    Connect(dialog, QStringLiteral("localhost"), QStringLiteral("anna"), QStringLiteral("x"));
    // Auto close was still ticked during Connect, so the accepted login has just closed the
    // dialog. It is unticked and the dialog shown again, or the visibility check at the end would
    // fail whatever Disconnect does.
    Find<QCheckBox>(dialog, "autoCloseCheck")->setChecked(false);
    dialog.show();
    QTest::mouseClick(Find<QPushButton>(dialog, "disconnectButton"), Qt::LeftButton);
    EXPECT_FALSE(Session().connected.load());
    // Not the text of a first opening, which is "DISCONNECTED".
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("NOT CONNECTED"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LibraryDialogTest, TabOrderAndMnemonicsFollowTheTemplate) {
    CLibraryDialog dialog;
    const QStringList order{QStringLiteral("hostBox"),         QStringLiteral("userNameEdit"),
                            QStringLiteral("passwordEdit"),    QStringLiteral("statusEdit"),
                            QStringLiteral("autoCloseCheck"),  QStringLiteral("connectButton"),
                            QStringLiteral("disconnectButton")};
    // Walks the focus chain from the host box and compares each named widget with the next name in
    // order. The chain is a ring, so skipping unnamed widgets ends at the latest when it comes
    // back to the host box.
    QWidget* widget = Find<QComboBox>(dialog, "hostBox");
    for (int index = 1; index < order.size(); ++index) {
        widget = widget->nextInFocusChain();
        // An editable combo box has its line edit in the chain.
        while (widget->objectName().isEmpty()) {
            widget = widget->nextInFocusChain();
        }
        EXPECT_EQ(widget->objectName(), order[index]);
    }
    // Each label's mnemonic reaches the control after it.
    std::map<QString, QString> buddies;
    // A label without a buddy stops the test, because the next line uses the pointer.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        ASSERT_NE(label->buddy(), nullptr) << label->text().toStdString();
        buddies[label->text()] = label->buddy()->objectName();
    }
    // Looking up a label text that is not in the map gives an empty name, so a reworded label
    // fails the comparison instead of crashing.
    EXPECT_EQ(buddies[QStringLiteral("ULK &Library URL:")], QStringLiteral("hostBox"));
    EXPECT_EQ(buddies[QStringLiteral("&User Name:")], QStringLiteral("userNameEdit"));
    EXPECT_EQ(buddies[QStringLiteral("&Password:")], QStringLiteral("passwordEdit"));
    EXPECT_EQ(buddies[QStringLiteral("Connection &status:")], QStringLiteral("statusEdit"));
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // findChildren also returns the inner parts of controls, such as the combo box's line
        // edit, so only the seven names listed above must have an accessible name and description.
        if (order.contains(control->objectName())) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
            EXPECT_FALSE(control->accessibleDescription().isEmpty());
        }
    }
}
