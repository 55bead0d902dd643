#pragma once

#include "platform/RecentFileList.h"

#include <QApplication>
#include <memory>
#include <optional>

class CHTMLTextDoc;
class CMainFrame;
class ShellOpenChannel;

// The application object: starts the program, registers the document type
// for the user, opens the main window and owns the single document.
class CReaderApp : public QApplication {
public:
    CReaderApp(int& argc, char** argv);
    ~CReaderApp() override;

    // Start-up; false when the command line cannot be processed, and the
    // process then ends.
    bool InitInstance();
    // True when start-up handed its document to a reader already running;
    // this process then has nothing more to do.
    bool ForwardedToRunningReader() const { return forwarded_; }

    // The platform's document commands.
    bool OnFileNew();
    bool OpenDocumentFile(const QString& path);
    void OnFileOpen();
    void OnFileSave();
    void OnAppAbout();

    CHTMLTextDoc* Document() const { return document_.get(); }
    CMainFrame* MainFrame() const { return frame_.get(); }
    const RecentFileList& RecentFiles() const { return recentFiles_; }

    static constexpr int kRecentFileCount = 4;

private:
    // A login named on the command line, made once the window is shown.
    struct StartupLogin {
        QString user;
        QString password;
        std::optional<int> page; // instead of the home page
        std::optional<int> book;
    };

    void EnsureFrame();
    void LogInAtStart(const StartupLogin& login);

    RecentFileList recentFiles_{kRecentFileCount};
    std::unique_ptr<CHTMLTextDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    ShellOpenChannel* shellOpen_ = nullptr;
    bool forwarded_ = false;
    std::optional<StartupLogin> startupLogin_;
};
