/*
 * Starts the reader and carries out its document commands. InitInstance loads the recent files,
 * registers the document type, reads the command line and then either hands a file to a reader
 * already running or opens a document here, shows the window and makes the requested login. New,
 * open, drop and desktop requests all end in OnFileNew or OpenDocumentFile, which create the
 * window on first use and reuse the one document. The document must exist before the window, which
 * holds on to it, and must outlive it.
 */
#include "CReaderApp.h"

#include "CAboutDialog.h"
#include "LibraryLogin.h"
#include "ShellOpenChannel.h"
#include "ShellRegistration.h"
#include "frame/CMainFrame.h"
#include "page/CHTMLTextDoc.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/LoginField.h"
#include "session/SessionState.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStatusBar>
#include <cstdio>

namespace {

const QString kFileFilter = QStringLiteral("ULK Reader Files (*.ulk)");

// The first line of a password file, without its line break; false when the
// file cannot be read. A password never travels on the command line, where
// every user of the machine could read it.
bool ReadPasswordFile(const QString& path, QString& password) {
    // Returns true for an empty file too, with an empty password; only a failed open is an error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // This only warns; the password is still read and used.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        std::fprintf(stderr, "Warning: other users can read the password file %s\n",
                     qPrintable(path));
    }
    // A password is short; a larger file is not one.
    constexpr qint64 kLongestLine = 4096;
    QByteArray line = file.readLine(kLongestLine);
    // Strips the whole run of line-end characters, so "abc\r\n" loses first the line feed and then
    // the carriage return. Spaces stay, as part of the password.
    while (line.endsWith('\n') || line.endsWith('\r')) {
        line.chop(1);
    }
    password = QString::fromUtf8(line);
    return true;
}

} // namespace

// QApplication keeps the reference to argc, so the caller's argc and argv must live as long as
// this object.
CReaderApp::CReaderApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The profile lives under this organisation, named after the title.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    setApplicationName(QStringLiteral("ULKReader"));
    setApplicationVersion(QStringLiteral("1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/ulkreader-32.png")));
    AttachMessagingToApplication();
}

CReaderApp::~CReaderApp() {
    recentFiles_.Save();
    // The window was built on a reference to the document, so it has to go first.
    frame_.reset();
    document_.reset();
}

bool CReaderApp::InitInstance() {
    // Three-dimensional controls need no switch: the widget style draws them.
    recentFiles_.Load();
    // EnsureFrame dereferences this pointer, so it is set before anything below can open a
    // document.
    document_ = std::make_unique<CHTMLTextDoc>();

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const ShellRegistration registration(dataHome, applicationFilePath());
    bool registrationChanged = false;
    // A failed registration is only logged: the reader works without it. The desktop caches are
    // refreshed only when something was written.
    if (!registration.Register(&registrationChanged)) {
        qWarning("Could not register the .ulk document type under %s", qPrintable(dataHome));
    } else if (registrationChanged) {
        registration.RefreshDesktopCaches();
    }

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("library"),
                      QStringLiteral("Offer HOST[:PORT] first in the library dialog."),
                      QStringLiteral("HOST[:PORT]")});
    parser.addOption({QStringLiteral("user"),
                      QStringLiteral("Connect at start as NAME, to the --library host."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("Read the password for --user from the first line of FILE."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("page"),
                      QStringLiteral("After connecting at start, open PAGE instead of the "
                                     "library's home page."),
                      QStringLiteral("PAGE")});
    parser.addOption(
        {QStringLiteral("book"), QStringLiteral("The book of --page."), QStringLiteral("BOOK")});
    parser.addOption({QStringLiteral("shell-open"),
                      QStringLiteral("Open FILE in the reader already running, if any."),
                      QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A ULK Reader document to open."),
                                 QStringLiteral("[file]"));
    // Ends the process itself for --help, --version or an unknown option, so the code below sees
    // only options declared above. Registration has already run by then.
    parser.process(*this);

    if (parser.isSet(QStringLiteral("library"))) {
        const std::string host = parser.value(QStringLiteral("library")).toStdString();
        SessionState& session = Session();
        // The library dialog fills its list from libraryList and its edit field from serverHost,
        // so both are set. The host is also the one a start-up login connects to.
        session.libraryList.push_back(host);
        session.serverHost = host;
    }

    // The password file, page and book are looked at only when --user is given. Without a password
    // file the login goes ahead with an empty password.
    if (parser.isSet(QStringLiteral("user"))) {
        StartupLogin login;
        login.user = parser.value(QStringLiteral("user"));
        if (parser.isSet(QStringLiteral("password-file")) &&
            !ReadPasswordFile(parser.value(QStringLiteral("password-file")), login.password)) {
            std::fprintf(stderr, "Cannot read the password file %s\n",
                         qPrintable(parser.value(QStringLiteral("password-file"))));
            return false;
        }
        // These start as true so that an option not given counts as valid and leaves its optional
        // empty. "--page 12" stores 12, while "--page x" clears pageOk and ends start-up.
        bool pageOk = true;
        bool bookOk = true;
        if (parser.isSet(QStringLiteral("page"))) {
            login.page = parser.value(QStringLiteral("page")).toInt(&pageOk);
        }
        if (parser.isSet(QStringLiteral("book"))) {
            login.book = parser.value(QStringLiteral("book")).toInt(&bookOk);
        }
        if (!pageOk || !bookOk) {
            std::fprintf(stderr, "--page and --book take numbers\n");
            return false;
        }
        startupLogin_ = login;
    }

    QStringList files = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("shell-open"))) {
        // Made absolute here because the running reader may have another working directory.
        const QString path =
            QFileInfo(parser.value(QStringLiteral("shell-open"))).absoluteFilePath();
        if (ShellOpenChannel::Forward(ShellOpenChannel::DefaultName(), path)) {
            // Returns success with no window created: MainFrame() stays null, and the caller has
            // to ask ForwardedToRunningReader() before using it.
            forwarded_ = true;
            return true;
        }
        // Nobody took the file, so it goes to the front of the list, the only entry opened below.
        files.prepend(path);
    }
    // The first reader of the user takes the desktop's later open requests.
    shellOpen_ = new ShellOpenChannel(ShellOpenChannel::DefaultName(), this);
    connect(shellOpen_, &ShellOpenChannel::openRequested, this, [this](const QString& path) {
        // OpenDocumentFile creates the window if need be, so frame_ is set by the time it is
        // raised. A file that fails to open does not bring the window forward.
        if (OpenDocumentFile(path)) {
            frame_->raise();
            frame_->activateWindow();
        }
    });
    shellOpen_->Listen();

    // Both branches go through EnsureFrame, which is why frame_ can be used without a check
    // afterwards.
    if (files.isEmpty()) {
        if (!OnFileNew()) {
            return false;
        }
    } else if (!OpenDocumentFile(files.front())) {
        return false;
    }

    frame_->showMaximized();
    frame_->repaint();
    frame_->setAcceptDrops(true);
    // The login comes after the window is shown and painted, since it blocks, asks the main window
    // to check the user and reports failure on its status bar.
    if (startupLogin_) {
        LogInAtStart(*startupLogin_);
    }
    return true;
}

void CReaderApp::LogInAtStart(const StartupLogin& login) {
    SessionState& session = Session();
    // UTF-8, as the library dialog keeps them.
    session.userName = login.user.toStdString();
    session.password = login.password.toStdString();
    QString status;
    // A bad name or password is reported without connecting. One message names both fields, unlike
    // the dialog's, which names the one at fault.
    if (!CheckLoginField(session.userName, kMaxUserNameCharacters) ||
        !CheckLoginField(session.password, kMaxPasswordCharacters)) {
        status =
            LoadStringResource(IDS_INVALID_CHARACTERS).arg(QStringLiteral("User Name or Password"));
    } else {
        std::optional<std::int32_t> retryAfterSeconds;
        const LoginOutcome outcome = ConnectAndCheckUser(&retryAfterSeconds);
        if (outcome == LoginOutcome::Connected) {
            // "--page 12" alone goes to page 12 of book 0. A book without a page has no effect
            // here.
            if (login.page) {
                frame_->GoToPage(*login.page, login.book.value_or(0));
            }
            return;
        }
        status = LoginStatusText(outcome, retryAfterSeconds);
    }
    // The window is up: say it there, and where the command was typed.
    std::fprintf(stderr, "Could not log in as %s to %s: %s\n", qPrintable(login.user),
                 session.serverHost.c_str(), qPrintable(status));
    frame_->statusBar()->showMessage(status);
}

// Safe to repeat: only the first call builds the window and connects its signals, so no command is
// ever handled twice. Needs document_ to be set.
void CReaderApp::EnsureFrame() {
    if (frame_) {
        return;
    }
    frame_ = std::make_unique<CMainFrame>(*document_);
    connect(frame_.get(), &CMainFrame::fileDropped, this,
            [this](const QString& path) { OpenDocumentFile(path); });
    connect(frame_.get(), &CMainFrame::newRequested, this, [this] { OnFileNew(); });
    connect(frame_.get(), &CMainFrame::openRequested, this, [this] { OnFileOpen(); });
    connect(frame_.get(), &CMainFrame::saveRequested, this, [this] { OnFileSave(); });
    connect(frame_.get(), &CMainFrame::aboutRequested, this, [this] { OnAppAbout(); });
}

bool CReaderApp::OnFileNew() {
    EnsureFrame();
    if (!document_->OnNewDocument()) {
        return false;
    }
    // An empty path stands for a document without a file. The title and views change only after
    // the document has accepted the reset.
    frame_->UpdateTitle(QString());
    document_->SendInitialUpdate();
    return true;
}

bool CReaderApp::OpenDocumentFile(const QString& path) {
    EnsureFrame();
    if (!document_->OnOpenDocument(path)) {
        // A file that will not open is dropped from the recent list. The message reads the
        // document's last error, so it must come before another file operation.
        recentFiles_.Remove(path);
        ShowMessageBox(frame_.get(), document_->LastFileError(), MB_OK | MB_ICONWARNING);
        return false;
    }
    recentFiles_.Add(path);
    frame_->UpdateTitle(path);
    document_->SendInitialUpdate();
    return true;
}

void CReaderApp::OnFileOpen() {
    const QString path =
        QFileDialog::getOpenFileName(frame_.get(), QStringLiteral("Open"), QString(), kFileFilter);
    // An empty path means the user cancelled.
    if (!path.isEmpty()) {
        OpenDocumentFile(path);
    }
}

void CReaderApp::OnFileSave() {
    // Empty for a document that has no file yet; only then is the user asked for a name, and
    // cancelling saves nothing.
    QString path = document_->PathName();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(frame_.get(), QStringLiteral("Save As"),
                                            QStringLiteral("ULK.ulk"), kFileFilter);
        if (path.isEmpty()) {
            return;
        }
        // "notes" becomes "notes.ulk", while "NOTES.ULK" is kept as typed.
        if (!path.endsWith(QStringLiteral(".ulk"), Qt::CaseInsensitive)) {
            path += QStringLiteral(".ulk");
        }
    }
    // The title and recent list follow only a successful save, so after a failure they still show
    // the earlier state.
    if (!document_->OnSaveDocument(path)) {
        ShowMessageBox(frame_.get(), document_->LastFileError(), MB_OK | MB_ICONWARNING);
        return;
    }
    recentFiles_.Add(path);
    frame_->UpdateTitle(path);
}

void CReaderApp::OnAppAbout() {
    CAboutDialog about(frame_.get());
    about.exec();
}
