/*
 * Draws a framed picture with shadow, caption and note marker, and turns clicks, keys and popup
 * commands into selection changes and note messages to the parent window. Create fits the
 * rectangle and shows the window; from then on pictureRect, derived from size, selection and the
 * shared shadow size, serves painting and hit tests alike. Note flags change after the parent has
 * answered. Menus, boxes and sent messages can let other events run, so the handlers hold a
 * BusyScope, and a deletion asked for meanwhile waits for the last scope to end.
 */
#include "CPictureWnd.h"

#include "PictureFrameGeometry.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// Shared by every picture window; the strip changes it on a resize.
int shadowSize = 5;

const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);

const QString kPlaceholderText = QStringLiteral(
    "This option is here just to make the popup look nicer. It will be implemented in "
    "ULKReader version 2");

// Loaded on first use and kept, like the icons of the original platform.
const QPixmap& MarkerIcon(bool smallMarker, bool noteShown) {
    static const QPixmap icons[2][2] = {
        {QPixmap(QStringLiteral(":/res/icons/note-32.png")),
         QPixmap(QStringLiteral(":/res/icons/note-open-32.png"))},
        {QPixmap(QStringLiteral(":/res/icons/note-16.png")),
         QPixmap(QStringLiteral(":/res/icons/note-open-16.png"))},
    };
    return icons[smallMarker ? 1 : 0][noteShown ? 1 : 0];
}

// The hands' fingertip is their hot spot.
QCursor HandCursor(const QString& path) {
    const QPixmap hand(path);
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 5, 1);
}

} // namespace

CPictureWnd::CPictureWnd() {
    // Qt then erases nothing before paintEvent, which must cover the whole window itself; a gap
    // would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CPictureWnd::~CPictureWnd() {
    ReleaseHandle();
}

bool CPictureWnd::Create(const PictureHeader& header, PixelRect& rect, QWidget* parentWidget,
                         WindowHandle parent, int id) {
    // Uses aspectRatio, so the derived class must have set it by now. The caller's rect is changed
    // even when Create then returns false.
    FitRect(rect);
    book = header.book;
    page = header.page;
    pictureIndex = header.pictureIndex;
    // The request layer delivers every reply as UTF-8.
    caption =
        QString::fromUtf8(header.caption.data(), static_cast<qsizetype>(header.caption.size()));
    hasNote = header.hasNote;
    if (parentWidget == nullptr)
        return false;
    parentWindow = parent;
    childId = id;
    setParent(parentWidget);
    setObjectName(QStringLiteral("picture%1").arg(id));
    setAccessibleName(caption);
    setAccessibleDescription(tr("Picture %1 of the page").arg(pictureIndex));
    setGeometry(rect.ToQRect());
    show();
    ComputePictureRect();
    return true;
}

void CPictureWnd::DestroyWindow() {
    // Set first, so that a SendToParent still waiting further up the stack returns 0 and its
    // caller leaves the flags alone.
    destroyed = true;
    ReleaseHandle();
    hide();
}

// Scopes nest: a right click that runs a command counts busy to 2, and the window goes when the
// mouse handler's scope brings it back to 0. deleteLater, not delete, because Qt's event delivery
// is still using the window at that point.
CPictureWnd::BusyScope::~BusyScope() {
    if (--window_.busy == 0 && window_.deleteWhenIdle)
        window_.deleteLater();
}

void CPictureWnd::Reposition(PixelRect& rect, bool repaint) {
    FitRect(rect);
    setGeometry(rect.ToQRect());
    // setGeometry sends no resize event when the size stays the same, yet the shared shadow size
    // may have changed.
    ComputePictureRect();
    if (repaint)
        update();
}

// Moves and repaints no window. Call Reposition on each afterwards: paintEvent reads the new
// shadow size at once, while pictureRect keeps the old one until it is computed again.
void CPictureWnd::SetShadowSize(int availableWidth) {
    shadowSize = PictureFrameGeometry::ShadowSizeFor(availableWidth);
}

int CPictureWnd::ShadowSize() {
    return shadowSize;
}

// Changes the bottom alone; left, top and right must already be set.
void CPictureWnd::FitRect(PixelRect& rect) const {
    rect.bottom = PictureFrameGeometry::FittedBottom(rect, aspectRatio, shadowSize);
}

// Must run after every change of size, selection or shadow size. The marker size depends on the
// new pictureRect, so it comes second.
void CPictureWnd::ComputePictureRect() {
    pictureRect = PictureFrameGeometry::PictureRect(width(), height(), selected, shadowSize);
    smallMarker = PictureFrameGeometry::UsesSmallMarker(pictureRect);
}

PixelRect CPictureWnd::GetMarkerRect() const {
    return PictureFrameGeometry::MarkerRect(pictureRect, smallMarker);
}

void CPictureWnd::DrawMarker(QPainter& painter) const {
    const PixelRect marker = GetMarkerRect();
    painter.drawPixmap(marker.left, marker.top, MarkerIcon(smallMarker, noteShown));
}

void CPictureWnd::SetSelected(bool on) {
    if (on == selected)
        return;
    // Changed before the hook runs, so a call arriving while the hook waits in a message box
    // compares with the new state. The early return above makes a repeated select or deselect
    // harmless.
    selected = on;
    if (on)
        OnSelect();
    else
        OnDeselect();
    // The pressed look places the picture differently from the raised one.
    ComputePictureRect();
    update();
}

void CPictureWnd::SetNoteShown(bool on) {
    noteShown = on;
    // Only the marker changes; it is repainted with the rest of its frame.
    update(GetMarkerRect().ToQRect());
}

void CPictureWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ComputePictureRect();
}

void CPictureWnd::paintEvent(QPaintEvent*) {
    using namespace PictureFrameGeometry;
    QPainter painter(this);
    for (const Band& band : FrameBands(width(), height(), selected, shadowSize))
        painter.fillRect(band.rect.ToQRect(), band.colour == BandColour::White ? kWhite : kGrey);
    // The marker is drawn after the picture, which would otherwise paint over it.
    DrawPicture(painter, pictureRect);
    if (hasNote)
        DrawMarker(painter);
    const QRect captionBand = CaptionBand(width(), height()).ToQRect();
    painter.fillRect(captionBand, kWhite);
    painter.setFont(DialogUnits::DialogFont());
    painter.setPen(Qt::black);
    // The text rectangle starts at the shadow size but is as wide as the window: with a shadow of
    // 5 and a width of 200 it reaches to 205. The clip keeps a long caption inside the band.
    painter.setClipRect(captionBand);
    painter.drawText(QRect(shadowSize, captionBand.top() + 1, width(), captionBand.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    if (hasFocus()) {
        // Keyboard users see which picture Enter and the menu key act on.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // initFrom has set rect to the whole window, so this has to follow it.
        focus.rect = captionBand.adjusted(1, 1, -1, -1);
        focus.backgroundColor = kWhite;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CPictureWnd::mousePressEvent(QMouseEvent* event) {
    // Keeps the window alive if a page change lets go of it while the menu, the note or the large
    // view is being opened.
    const BusyScope running(*this);
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ShowPopupMenu(point);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (hasNote && GetMarkerRect().Contains(point.x(), point.y())) {
        // A click on the live marker opens the note and never selects.
        OpenNote();
        return;
    }
    if (pictureRect.Contains(point.x(), point.y()))
        SetSelected(!selected);
}

void CPictureWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Same order of tests as in mousePressEvent, so the cursor announces what a click would do.
    // Without a note the marker's place counts as part of the picture.
    if (hasNote && GetMarkerRect().Contains(point.x(), point.y()))
        setCursor(HandCursor(QStringLiteral(":/res/cursors/note-hand.png")));
    else if (pictureRect.Contains(point.x(), point.y()))
        setCursor(HandCursor(QStringLiteral(":/res/cursors/picture-hand.png")));
    else
        setCursor(Qt::ArrowCursor);
}

void CPictureWnd::keyPressEvent(QKeyEvent* event) {
    const BusyScope running(*this);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        SetSelected(!selected);
        return;
    case Qt::Key_N:
        // The marker's click for the keyboard.
        if (hasNote)
            OpenNote();
        // Returning leaves the event accepted: N does not reach the strip even when there is no
        // note.
        return;
    case Qt::Key_Menu:
        ShowPopupMenu(pictureRect.ToQRect().center());
        return;
    // F10 without Shift falls through to ignore() and goes on to the parent widget.
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            ShowPopupMenu(pictureRect.ToQRect().center());
            return;
        }
        break;
    default:
        break;
    }
    // Arrows and the rest go to the strip, which moves between pictures.
    event->ignore();
}

std::unique_ptr<QMenu> CPictureWnd::MakePopupMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [&menu](const QString& text, int id) { menu->addAction(text)->setData(id); };
    add(tr("&Copy"), ID_PICTURE_COPY);
    add(tr("&Save"), ID_PICTURE_SAVE);
    add(tr("&Properties"), ID_PICTURE_PROPERTIES);
    menu->addSeparator();
    // Both texts carry the same id; OnCommand tells adding from deleting by hasNote.
    add(hasNote ? tr("&Delete note") : tr("&Add note"), ID_PICTURE_NOTE);
    return menu;
}

// exec runs its own event loop, so callers must hold a BusyScope. The chosen action belongs to the
// menu, which therefore has to live until the id is read; a dismissed menu gives null.
void CPictureWnd::ShowPopupMenu(const QPoint& position) {
    const std::unique_ptr<QMenu> menu = MakePopupMenu();
    const QAction* chosen = menu->exec(mapToGlobal(position));
    if (chosen != nullptr)
        OnCommand(chosen->data().toInt());
}

void CPictureWnd::OnCommand(int commandId) {
    const BusyScope running(*this);
    switch (commandId) {
    case ID_PICTURE_NOTE:
        if (hasNote) {
            // A reply of 0 means refused, unanswered or window already let go; the note flags then
            // stay as they are.
            if (SendToParent(WM_DELETE_NOTE) != 0) {
                hasNote = false;
                update(GetMarkerRect().ToQRect());
            }
        } else if (SendToParent(WM_NEW_NOTE) != 0) {
            // Set before SetNoteShown, whose repaint draws the marker only if hasNote is true.
            hasNote = true;
            SetNoteShown(true);
        }
        break;
    case ID_PICTURE_SAVE:
    case ID_PICTURE_COPY:
        ShowMessageBox(this, kPlaceholderText);
        break;
    case ID_PICTURE_PROPERTIES:
        ShowProperties();
        break;
    default:
        break;
    }
}

void CPictureWnd::OpenNote() {
    if (SendToParent(WM_SHOW_NOTE) != 0)
        SetNoteShown(true);
}

// Waits for the parent's answer; a message without a result counts as 0. Reading destroyed
// afterwards is valid because each caller runs under a BusyScope, which holds back the deletion.
LRESULT CPictureWnd::SendToParent(UINT message) {
    const LRESULT result =
        SendMessage(parentWindow, message, reinterpret_cast<WPARAM>(this), pictureIndex)
            .value_or(0);
    // The strip let go of this window meanwhile: nothing more to change.
    return destroyed ? 0 : result;
}

LRESULT CPictureWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_REQUEST_DONE:
        OnRequestDone(wParam, lParam);
        return 0;
    case WM_DESELECT_PICTURE:
        SetSelected(false);
        return 0;
    default:
        return 0;
    }
}
