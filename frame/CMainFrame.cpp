#include "CMainFrame.h"

#include "res/StringTable.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    UpdateTitle(QString());
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/ulkreader-32.png")));
    setCentralWidget(new QWidget(this));
    CreateMenus();
}

void CMainFrame::UpdateTitle(const QString& documentPath) {
    const QString title = QStringLiteral("ULK Reader");
    setWindowTitle(documentPath.isEmpty()
                       ? title
                       : QFileInfo(documentPath).fileName() + QStringLiteral(" - ") + title);
}

void CMainFrame::CreateMenus() {
    auto addCommand = [this](QMenu* menu, const QString& text, unsigned id, QKeySequence shortcut,
                             void (CMainFrame::*signal)()) {
        QAction* action = menu->addAction(text);
        action->setShortcut(shortcut);
        action->setStatusTip(StatusPromptOf(id));
        action->setToolTip(TooltipOf(id));
        connect(action, &QAction::triggered, this, signal);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, QStringLiteral("&New"), ID_FILE_NEW, QKeySequence::New,
               &CMainFrame::newRequested);
    addCommand(file, QStringLiteral("&Open..."), ID_FILE_OPEN, QKeySequence::Open,
               &CMainFrame::openRequested);
    addCommand(file, QStringLiteral("&Save"), ID_FILE_SAVE, QKeySequence::Save,
               &CMainFrame::saveRequested);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setStatusTip(StatusPromptOf(ID_APP_EXIT));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, QStringLiteral("&About ULKReader..."), ID_APP_ABOUT, QKeySequence(),
               &CMainFrame::aboutRequested);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Like the platform, only the first dropped file becomes the document.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            Q_EMIT fileDropped(url.toLocalFile());
            return;
        }
    }
}
