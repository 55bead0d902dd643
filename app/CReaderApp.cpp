#include "CReaderApp.h"

#include "CAboutDialog.h"
#include "SessionState.h"
#include "ShellOpenChannel.h"
#include "ShellRegistration.h"
#include "frame/CMainFrame.h"
#include "page/CHTMLTextDoc.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"

#include <QCommandLineParser>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kFileFilter = QStringLiteral("ULK Reader Files (*.ulk)");

} // namespace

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
    frame_.reset();
    document_.reset();
}

bool CReaderApp::InitInstance() {
    // Three-dimensional controls need no switch: the widget style draws them.
    recentFiles_.Load();
    document_ = std::make_unique<CHTMLTextDoc>();

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const ShellRegistration registration(dataHome, applicationFilePath());
    bool registrationChanged = false;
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
    parser.addOption({QStringLiteral("shell-open"),
                      QStringLiteral("Open FILE in the reader already running, if any."),
                      QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A ULK Reader document to open."),
                                 QStringLiteral("[file]"));
    parser.process(*this);

    if (parser.isSet(QStringLiteral("library"))) {
        const std::string host = parser.value(QStringLiteral("library")).toStdString();
        SessionState& session = Session();
        session.libraryList.push_back(host);
        session.serverHost = host;
    }

    QStringList files = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("shell-open"))) {
        const QString path =
            QFileInfo(parser.value(QStringLiteral("shell-open"))).absoluteFilePath();
        if (ShellOpenChannel::Forward(ShellOpenChannel::DefaultName(), path)) {
            forwarded_ = true;
            return true;
        }
        files.prepend(path);
    }
    // The first reader of the user takes the desktop's later open requests.
    shellOpen_ = new ShellOpenChannel(ShellOpenChannel::DefaultName(), this);
    connect(shellOpen_, &ShellOpenChannel::openRequested, this, [this](const QString& path) {
        if (OpenDocumentFile(path)) {
            frame_->raise();
            frame_->activateWindow();
        }
    });
    shellOpen_->Listen();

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
    return true;
}

void CReaderApp::EnsureFrame() {
    if (frame_) {
        return;
    }
    frame_ = std::make_unique<CMainFrame>();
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
    frame_->UpdateTitle(QString());
    document_->SendInitialUpdate();
    return true;
}

bool CReaderApp::OpenDocumentFile(const QString& path) {
    EnsureFrame();
    if (!document_->OnOpenDocument(path)) {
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
    if (!path.isEmpty()) {
        OpenDocumentFile(path);
    }
}

void CReaderApp::OnFileSave() {
    QString path = document_->PathName();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(frame_.get(), QStringLiteral("Save As"),
                                            QStringLiteral("ULK.ulk"), kFileFilter);
        if (path.isEmpty()) {
            return;
        }
        if (!path.endsWith(QStringLiteral(".ulk"), Qt::CaseInsensitive)) {
            path += QStringLiteral(".ulk");
        }
    }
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
