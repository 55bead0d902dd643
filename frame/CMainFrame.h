#pragma once

#include "KeyboardLocks.h"
#include "platform/MessageWindow.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <map>

class CHTMLTextView;
class CNoteView;
class CPictureView;
class Document;
class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;

// Makes the three panes inside their splitter. The defaults make the real
// panes; tests pass panes of their own (a fixed text measurer, a pane that
// fails to save).
struct MainFramePanes {
    std::function<CHTMLTextView*(QWidget* parent)> pageText;
    std::function<CNoteView*(QWidget* parent)> note;
    std::function<CPictureView*(QWidget* parent)> pictures;
};

// The main window: the page text above the note pane on the left, the
// picture strip on the right, with menu, toolbar (and its page box) and
// status bar. It is the meeting point of the numbered messages: panes and
// pages ask it to go to a page, show a note or select a picture, and it
// passes the request to the pane that does the work, adding the current
// book and page.
class CMainFrame : public QMainWindow, public MessageWindow {
    Q_OBJECT

public:
    // The panes are added to document in the order they are made: page
    // text, note, picture strip. The document must outlive the frame.
    explicit CMainFrame(Document& document, MainFramePanes panes = {});
    ~CMainFrame() override;

    // The window title of the document string, with the document's name
    // in front once a file is open.
    void UpdateTitle(const QString& documentPath);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // --- Page navigation ---
    // Makes page of book current (book 0 keeps the current book; page
    // HOME_PAGE asks for the library's home page) and tells every pane.
    // 1 when the page was accepted, 0 when refused.
    int GoToPage(std::int32_t page, std::int32_t book);
    void UpdatePageBox();

    // --- Panes ---
    void ShowNotePane(bool show);
    bool IsNotePaneShown() const;
    // Column 0 of the outer splitter and row 0 of the inner one get 85% of
    // the client area.
    void SetPaneProportions();
    int NoteHeight() const { return noteHeight_; }

    CHTMLTextView* PageTextPane() const { return pageText_; }
    CNoteView* NotePane() const { return note_; }
    CPictureView* PicturePane() const { return pictures_; }
    QSplitter* OuterSplitter() const { return outerSplitter_; }
    QSplitter* InnerSplitter() const { return innerSplitter_; }
    QComboBox* PageBox() const { return pageBox_; }
    QToolBar* ToolBar() const { return toolBar_; }

    // The action of a command id (menu, toolbar and accelerators share it);
    // null for an id the frame does not have.
    QAction* CommandAction(unsigned commandId) const;

    // The client rectangle as the desktop platform measured it: the whole
    // window below its menu bar (pixels, frame coordinates).
    QRect ClientRect() const;

    // Moves the keyboard focus to the next (forward) or previous pane.
    void ActivateNextPane(bool forward);

    // The close check: asks both panes to store what they hold; when either
    // could not, asks the user whether to close anyway. True to close.
    bool CanClose();

    // The status bar's message pane: the page pane's text, or, when text is
    // empty, the picture strip's or the idle message ("Ready").
    void ShowPaneMessage(const QString& text);
    // The same for the picture strip and its large views (statusMessage,
    // WM_PICTURE_MESSAGE): the text set last shows, and either pane's empty
    // text takes back only its own.
    void ShowPictureMessage(const QString& text);

Q_SIGNALS:
    void fileDropped(const QString& path);
    void newRequested();
    void openRequested();
    void saveRequested();
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateClient(MainFramePanes panes);
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void DescribeForAccessibility();
    QAction* AddCommand(unsigned commandId, const QString& text, QList<QKeySequence> shortcuts,
                        std::function<void()> handler);
    void UpdateNotesCheck();
    void UpdateLockIndicators();

    // lParam: a CheckUserDetails to fill in, or 0.
    LRESULT OnCheckUser(LPARAM details);
    LRESULT OnGoToPageMessage(WPARAM wParam, LPARAM lParam);
    LRESULT RouteNoteMessage(UINT message, LPARAM pictureIndex);
    void OnSave();
    void OpenBookSheet(int startPage);
    void OnConnectToLibrary();

    Document& document_;
    QSplitter* outerSplitter_ = nullptr;
    QSplitter* innerSplitter_ = nullptr;
    QComboBox* pageBox_ = nullptr;
    int noteHeight_ = 50; // pixels; the note pane's height while it is hidden
    QToolBar* toolBar_ = nullptr;
    QLabel* idleMessage_ = nullptr;
    QString pageMessage_;
    QString pictureMessage_;
    QLabel* capsIndicator_ = nullptr;
    QLabel* numIndicator_ = nullptr;
    QLabel* scrollIndicator_ = nullptr;

    CHTMLTextView* pageText_ = nullptr;
    CNoteView* note_ = nullptr;
    CPictureView* pictures_ = nullptr;

    std::map<unsigned, QAction*> actions_;
    KeyboardLocks keyboardLocks_;
    // Until the user moves a splitter bar, the panes keep their proportions
    // when the window is resized: a window manager may maximise the window
    // only after the proportions were first set.
    bool proportionsFollowResize_ = false;
};
