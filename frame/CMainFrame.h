#pragma once

#include <QMainWindow>

// The main window. It accepts dropped files and hands them to whoever
// opens documents, like a file named on the command line.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // The window title of the document string, with the document's name
    // in front once a file is open.
    void UpdateTitle(const QString& documentPath);

Q_SIGNALS:
    void fileDropped(const QString& path);
    void newRequested();
    void openRequested();
    void saveRequested();
    void aboutRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
};
