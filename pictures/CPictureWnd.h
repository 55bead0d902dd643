#pragma once

#include "PictureHeader.h"
#include "PixelRect.h"
#include "platform/MessageWindow.h"

#include <QString>
#include <QWidget>
#include <memory>

class QMenu;
class QPainter;

// One picture of the current page in the picture strip. The base draws
// what every picture shares: a raised look with a grey shadow, or a pressed
// look while selected, the caption band and the note marker; it handles the
// mouse, the keyboard and the popup menu and sends the note messages to the
// strip. What the picture is, and what selecting it opens, the derived
// class says.
class CPictureWnd : public QWidget, public MessageWindow {
    Q_OBJECT

public:
    // Popup commands.
    static constexpr int ID_PICTURE_NOTE = 103;
    static constexpr int ID_PICTURE_SAVE = 104;
    static constexpr int ID_PICTURE_PROPERTIES = 105;
    static constexpr int ID_PICTURE_COPY = 106;

    ~CPictureWnd() override;

    // Fits the rectangle to the picture (its bottom is set), takes the
    // header's picture and note, and shows the window there as a child of
    // parentWidget that sends its note messages to parentWindow.
    virtual bool Create(const PictureHeader& header, PixelRect& rect, QWidget* parentWidget,
                        WindowHandle parentWindow, int childId);
    // Stops messages and closes the window; the owner then deletes it,
    // or, while IsBusy, asks for DeleteWhenIdle.
    virtual void DestroyWindow();
    // One of the window's handlers waits in a menu, a dialog, a message box
    // or the note pane, where other events run (a page change among them).
    bool IsBusy() const { return busy > 0; }
    // Deletes the window once its handlers have returned.
    void DeleteWhenIdle() { deleteWhenIdle = true; }

    // Fits the rectangle and moves the window there.
    void Reposition(PixelRect& rect, bool repaint);
    // Shared by every picture window: the shadow for the strip's width.
    static void SetShadowSize(int availableWidth);
    static int ShadowSize();

    void SetSelected(bool on);
    void SetNoteShown(bool on);

    void FitRect(PixelRect& rect) const;
    void ComputePictureRect();
    PixelRect GetMarkerRect() const;
    void DrawMarker(QPainter& painter) const;

    // The popup menu as the right button shows it; its actions carry their
    // command ids as data.
    std::unique_ptr<QMenu> MakePopupMenu();
    void OnCommand(int commandId);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsSelected() const { return selected; }
    bool IsNoteShown() const { return noteShown; }
    bool HasNote() const { return hasNote; }
    bool UsesSmallMarker() const { return smallMarker; }
    int Book() const { return book; }
    int Page() const { return page; }
    int PictureIndex() const { return pictureIndex; }
    int ChildId() const { return childId; }
    float AspectRatio() const { return aspectRatio; }
    const QString& Caption() const { return caption; }
    const PixelRect& PictureRectangle() const { return pictureRect; }

protected:
    CPictureWnd();

    // Right after selected became true: the derived class opens its view.
    virtual void OnSelect() = 0;
    // Right after selected became false: the derived class closes it.
    virtual void OnDeselect() = 0;
    // Paints the whole rectangle; the window has no background of its own.
    virtual void DrawPicture(QPainter& painter, const PixelRect& rect) = 0;
    virtual void OnRequestDone(WPARAM wParam, LPARAM lParam) = 0;
    virtual void ShowProperties() = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Width per height of the picture; a derived class sets it before Create.
    float aspectRatio = 0.5f;

private:
    // Marks a handler running for IsBusy; the last one to return carries
    // out a DeleteWhenIdle.
    class BusyScope {
    public:
        explicit BusyScope(CPictureWnd& window) : window_(window) { ++window_.busy; }
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        CPictureWnd& window_;
    };

    void ShowPopupMenu(const QPoint& position);
    // What a click on the live marker does: asks the strip for the note.
    void OpenNote();
    LRESULT SendToParent(UINT message);

    bool selected = false;
    bool noteShown = false;
    bool smallMarker = true;
    int book = 0;
    int page = 0;
    int pictureIndex = 0;
    bool hasNote = true;
    PixelRect pictureRect;
    QString caption;
    WindowHandle parentWindow;
    int childId = 0;
    int busy = 0;
    bool destroyed = false;
    bool deleteWhenIdle = false;
};
