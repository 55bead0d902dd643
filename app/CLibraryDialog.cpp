/*
 * Builds the library login dialog at fixed dialog-unit positions and carries what the user types
 * into the shared session and on to the server. The constructor creates the widgets, wires the two
 * buttons and fills the fields from the session, so each new dialog starts from what the last one
 * left there. Connect copies the fields back into the session, checks name and password, and only
 * then runs the login, whose outcome becomes the status text. Disconnect closes the connection and
 * leaves the dialog open.
 */
#include "CLibraryDialog.h"

#include "LibraryLogin.h"
#include "net/ServerRequestLayer.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "res/StringTable.h"
#include "session/LoginField.h"
#include "session/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Control ids of the dialog template.
enum : int {
    // Describe attaches these ids to the widgets as the "controlId" property; the code here finds
    // its widgets through member pointers instead.
    IDC_HOST = 1002,
    IDC_STATUS = 1003,
    IDC_CONNECT = 1005,
    IDC_PASSWORD = 1037,
    IDC_AUTO_CLOSE = 1038,
    IDC_USER_NAME = 1039,
    IDC_DISCONNECT = 3,
};

// Labels are drawn at their template rectangle; a control's rectangle is in
// dialog units, its height (for a combo box: its closed height) the widget's own
// when height is 0.
void Place(QWidget* widget, const DialogUnits& units, QRect dialogUnits) {
    QRect pixels = units.ToPixels(dialogUnits);
    // The test is on the dialog units, before scaling. The host box passes {69, 6, 156, 0}: its
    // position and width are converted, and its height comes from the size hint.
    if (dialogUnits.height() == 0) {
        pixels.setHeight(widget->sizeHint().height());
    }
    widget->setGeometry(pixels);
}

QLabel* MakeLabel(const QString& text, QWidget* buddy, const DialogUnits& units, QRect at,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The buddy makes the label's mnemonic work: Alt+L on "ULK &Library URL:" moves the focus to
    // the host box. The control must therefore exist before its label.
    label->setBuddy(buddy);
    Place(label, units, at);
    return label;
}

void Describe(QWidget* control, const QString& name, const QString& description, int id) {
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
    control->setProperty("controlId", id);
}

} // namespace

CLibraryDialog::CLibraryDialog(QWidget* parent) : QDialog(parent) {
    const QFont font = DialogUnits::DialogFont(8);
    setFont(font);
    // The units are built from the same font the dialog uses, so the rectangles below scale with
    // the text they have to hold.
    const DialogUnits units(font);
    setWindowTitle(QStringLiteral("Choose your ULK Library"));
    setFixedSize(units.ToPixels(QSize(232, 98)));

    hostBox_ = new QComboBox(this);
    hostBox_->setObjectName(QStringLiteral("hostBox"));
    hostBox_->setEditable(true);
    // The list grows only through Connect, never by pressing Enter.
    hostBox_->setInsertPolicy(QComboBox::NoInsert);
    userNameEdit_ = new QLineEdit(this);
    userNameEdit_->setObjectName(QStringLiteral("userNameEdit"));
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    statusEdit_ = new QLineEdit(this);
    statusEdit_->setObjectName(QStringLiteral("statusEdit"));
    statusEdit_->setReadOnly(true);
    autoClose_ = new QCheckBox(QStringLiteral("&Auto close when connect"), this);
    autoClose_->setObjectName(QStringLiteral("autoCloseCheck"));
    connectButton_ = new QPushButton(QStringLiteral("&Connect"), this);
    connectButton_->setObjectName(QStringLiteral("connectButton"));
    connectButton_->setDefault(true);
    disconnectButton_ = new QPushButton(QStringLiteral("&Disconnect"), this);
    disconnectButton_->setObjectName(QStringLiteral("disconnectButton"));
    // In a dialog, an auto-default button becomes the default while it has the focus. Turning that
    // off here leaves Connect as the button Enter presses.
    disconnectButton_->setAutoDefault(false);

    // In the template's tab order, each label right before its control.
    MakeLabel(QStringLiteral("ULK &Library URL:"), hostBox_, units, {7, 10, 54, 8}, this);
    Place(hostBox_, units, {69, 6, 156, 0});
    MakeLabel(QStringLiteral("&User Name:"), userNameEdit_, units, {7, 25, 53, 8}, this);
    Place(userNameEdit_, units, {69, 23, 156, 12});
    MakeLabel(QStringLiteral("&Password:"), passwordEdit_, units, {7, 42, 46, 8}, this);
    Place(passwordEdit_, units, {69, 40, 67, 12});
    MakeLabel(QStringLiteral("Connection &status:"), statusEdit_, units, {7, 58, 60, 8}, this);
    Place(statusEdit_, units, {69, 57, 156, 12});
    Place(autoClose_, units, {13, 80, 97, 10});
    Place(connectButton_, units, {121, 78, 50, 14});
    Place(disconnectButton_, units, {175, 78, 50, 14});
    // Each call places its second widget right after its first, so the calls form a chain and must
    // stay in this order.
    setTabOrder(hostBox_, userNameEdit_);
    setTabOrder(userNameEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, statusEdit_);
    setTabOrder(statusEdit_, autoClose_);
    setTabOrder(autoClose_, connectButton_);
    setTabOrder(connectButton_, disconnectButton_);

    Describe(hostBox_, QStringLiteral("ULK Library URL"),
             QStringLiteral("The library's host, with :port when it is not 80"), IDC_HOST);
    Describe(userNameEdit_, QStringLiteral("User Name"),
             QStringLiteral("Your user name at the library"), IDC_USER_NAME);
    Describe(passwordEdit_, QStringLiteral("Password"), QStringLiteral("Your password"),
             IDC_PASSWORD);
    Describe(statusEdit_, QStringLiteral("Connection status"),
             QStringLiteral("How the last connection went"), IDC_STATUS);
    Describe(autoClose_, QStringLiteral("Auto close when connect"),
             QStringLiteral("Close this dialog once connected"), IDC_AUTO_CLOSE);
    Describe(connectButton_, QStringLiteral("Connect"),
             QStringLiteral("Connect to the library and check the user"), IDC_CONNECT);
    Describe(disconnectButton_, QStringLiteral("Disconnect"),
             QStringLiteral("Close the connection to the library"), IDC_DISCONNECT);

    connect(connectButton_, &QPushButton::clicked, this, [this] { OnConnect(); });
    connect(disconnectButton_, &QPushButton::clicked, this, [this] { OnDisconnect(); });
    // Comes last because it writes into the widgets created above.
    OnInitDialog();
}

void CLibraryDialog::OnInitDialog() {
    autoClose_->setChecked(true);
    SessionState& session = Session();
    // Only an empty list gets the fallback; a host already added, from the command line for
    // instance, keeps "localhost" out. The entry goes into the session, so it is still there at
    // the next opening.
    if (session.libraryList.empty()) {
        session.libraryList.push_back("localhost");
    }
    for (const std::string& host : session.libraryList) {
        hostBox_->addItem(QString::fromStdString(host));
    }
    // Must follow the loop: adding the first item to an empty combo box selects it and puts its
    // text in the edit field, which would replace the session's host. The password field is left
    // empty on purpose of this method, even when the session holds a password.
    hostBox_->setEditText(QString::fromStdString(session.serverHost));
    userNameEdit_->setText(QString::fromStdString(session.userName));
    SetStatus(QString::fromLatin1(session.connected.load() ? "CONNECTED" : "DISCONNECTED"));
}

int CLibraryDialog::DoModal() {
    return exec();
}

bool CLibraryDialog::CheckLoginField(std::string& text, std::size_t maxCharacters) {
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::CheckLoginField(text, maxCharacters);
}

// Saves the fields to the session before checking them, so an entry that is turned down is still
// in the session afterwards, and the host joins the list even when the login then fails.
void CLibraryDialog::OnConnect() {
    SessionState& session = Session();
    const QString host = hostBox_->currentText();
    // Every text of the session is UTF-8; the request layer sends it in the
    // library's charset.
    session.serverHost = host.toStdString();
    // MatchFixedString ignores case: with "localhost" listed, typing "LOCALHOST" adds no second
    // entry, though serverHost keeps the spelling typed. The box and the session list grow
    // together.
    if (hostBox_->findText(host, Qt::MatchFixedString) < 0) {
        hostBox_->addItem(host);
        session.libraryList.push_back(session.serverHost);
    }
    session.userName = userNameEdit_->text().toStdString();
    session.password = passwordEdit_->text().toStdString();
    // The name is checked first, so when both fields are bad only "User Name" is reported. Either
    // return happens before a connection is tried and leaves the status text as it was.
    if (!CheckLoginField(session.userName, kMaxUserNameCharacters)) {
        ShowInvalidEntry(QStringLiteral("User Name"));
        return;
    }
    if (!CheckLoginField(session.password, kMaxPasswordCharacters)) {
        ShowInvalidEntry(QStringLiteral("Password"));
        return;
    }

    // Lives until the method returns, so it covers the whole blocking login.
    const WaitCursor wait;
    std::optional<std::int32_t> retryAfterSeconds;
    const LoginOutcome outcome = ConnectAndCheckUser(&retryAfterSeconds);
    SetStatus(LoginStatusText(outcome, retryAfterSeconds));
    // Any other outcome keeps the dialog open with its status text, ready for another attempt.
    if (outcome == LoginOutcome::Connected && autoClose_->isChecked()) {
        accept();
    }
}

void CLibraryDialog::OnDisconnect() {
    DisconnectFromServer();
    SetStatus(QStringLiteral("NOT CONNECTED"));
}

void CLibraryDialog::ShowInvalidEntry(const QString& fieldName) {
    ShowMessageBox(this, LoadStringResource(IDS_INVALID_CHARACTERS).arg(fieldName),
                   MB_OK | MB_ICONERROR, QStringLiteral("Invalid Entry"));
}

void CLibraryDialog::SetStatus(const QString& text) {
    statusEdit_->setText(text);
}

QString CLibraryDialog::StatusText() const {
    return statusEdit_->text();
}
