/*
 * Downloads one picture and shows it in a resizable dialog of its own. OpenPicture builds the
 * window on the first call and starts a request; its completion comes back as WM_REQUEST_DONE
 * through WindowProc to OnRequestDone, which stores the picture or the failure and asks for a
 * repaint. Painting happens in the inner frame, whose paint events the event filter hands to
 * PaintPicture. While the user drags an edge, resizeEvent compares the window with lastFrame and
 * corrects it to the picture's proportions; settingGeometry marks the sizes the code sets itself,
 * so that they are not corrected again.
 */
#include "CLargePictureDlg.h"

#include "CPictureWnd.h"
#include "DownloadStatus.h"
#include "LargePictureGeometry.h"
#include "PictureLimits.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "platform/DialogUnits.h"
#include "platform/MainWindow.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"

#include <QFrame>
#include <QPainter>
#include <QResizeEvent>
#include <new>

CLargePictureDlg::CLargePictureDlg() {
    setObjectName(QStringLiteral("largePicture"));
    setFont(DialogUnits::DialogFont());
    setSizeGripEnabled(false);
    pictureControl = new QFrame(this);
    pictureControl->setObjectName(QStringLiteral("pictureControl"));
    pictureControl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Qt does not clear the frame before a paint event, so PaintPicture must cover all of it.
    pictureControl->setAttribute(Qt::WA_OpaquePaintEvent);
    pictureControl->installEventFilter(this);
    const DialogUnits units(font());
    pictureControl->setGeometry(units.ToPixels(QRect(1, 1, 184, 93)));
}

CLargePictureDlg::~CLargePictureDlg() {
    ReleaseHandle();
}

bool CLargePictureDlg::OpenPicture(CPictureWnd* pictureOwner, int book, int page, int index,
                                   const QString& caption, bool large, int width, int height) {
    // Width per height, cast before dividing: 300 by 400 gives 0.75, where integers would give 0.
    // An unknown size gives 0.5, a shape twice as high as wide.
    aspectRatio =
        width != 0 && height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.5f;
    // Set before the window can show, so that its first paint draws the download status. On reuse
    // the previous picture stays in memory but is not drawn while this is true.
    downloading = true;
    downloadFailed = false;
    pictureControl->setToolTip(QString());
    // The parent must be set before OnInitDialog, which takes the opening size and the centre from
    // it.
    if (!created) {
        if (pictureOwner != nullptr) {
            // Parented to the main window, not the thumbnail, so that it
            // can outlive the thumbnail once detached.
            setParent(pictureOwner->window(), Qt::Dialog);
        }
        OnInitDialog();
        created = true;
    }
    owner = pictureOwner;
    setWindowTitle(caption);
    setAccessibleName(caption);

    auto* request = new (std::nothrow) ServerRequest();
    if (request == nullptr)
        return false;
    request->url = large ? FormatGetLargePictureUrl(book, page, index)
                         : FormatGetSmallPictureUrl(book, page, index);
    request->bodyKind = BodyBitmap;
    request->maxBitmapBytes =
        large ? PictureLimits::kMaxLargeBitmapBytes : PictureLimits::kMaxSmallBitmapBytes;
    request->notifyWindow = Handle();
    request->guardBook = book;
    request->guardPage = page;
    // The request is deleted here only when no thread started; after a successful start this
    // method must not touch it again.
    if (!StartServerRequestThread(request)) {
        delete request;
        return false;
    }
    return true;
}

void CLargePictureDlg::OnInitDialog() {
    const DialogUnits units(font());
    const QSize templateSize = units.ToPixels(QSize(186, 95));
    const QWidget* mainWindow = parentWidget();
    const int mainWidth = mainWindow != nullptr ? mainWindow->frameGeometry().width()
                                                : screen()->availableGeometry().width();
    const LargePictureGeometry::Size size = LargePictureGeometry::OpeningSize(
        {templateSize.width(), templateSize.height()}, mainWidth, aspectRatio);
    settingGeometry = true;
    resize(size.width, size.height);
    if (mainWindow != nullptr) {
        move(mainWindow->frameGeometry().center() - QPoint(size.width / 2, size.height / 2));
    }
    settingGeometry = false;
    show();
    raise();
    // Read after show(), since frameGeometry() counts the title bar and borders only once the
    // window has them. The first drag is measured against this rectangle.
    lastFrame = PixelRect::FromQRect(frameGeometry());
}

// Without an owner, reject() no longer messages the thumbnail but destroys and deletes the view
// itself.
void CLargePictureDlg::Detach() {
    owner = nullptr;
}

void CLargePictureDlg::DestroyWindow() {
    picture.reset();
    ReleaseHandle();
    hide();
}

// Escape and the close box both arrive here. With an owner the message is posted, not sent, so
// this call returns before the thumbnail destroys the view.
void CLargePictureDlg::reject() {
    if (owner != nullptr) {
        // The thumbnail deselects itself and destroys this view.
        PostMessage(owner->Handle(), WM_DESELECT_PICTURE);
        return;
    }
    DestroyWindow();
    // Deferred because the dialog is still inside its own event handling.
    deleteLater();
}

LRESULT CLargePictureDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_REQUEST_DONE)
        OnRequestDone(wParam, lParam);
    return 0;
}

void CLargePictureDlg::OnRequestDone(WPARAM wParam, LPARAM lParam) {
    TakenPicture taken = TakeDownloadedPicture(wParam, lParam);
    picture = std::move(taken.picture);
    downloadFailed = !picture;
    downloading = false;
    // The view says "Download error"; its tooltip and the main window's
    // message pane say why. The view is a window of its own that may
    // outlive its thumbnail: it tells the main window directly.
    const QString failure = taken.FailureText(IDS_LARGE_PICTURE_NOT_LOADED);
    pictureControl->setToolTip(failure);
    // The message carries the address of a local string, so it must be sent: a posted one would be
    // read after the string is gone.
    if (!failure.isEmpty())
        SendMessage(MainWindow(), WM_PICTURE_MESSAGE, 0, reinterpret_cast<LPARAM>(&failure));
    pictureControl->update();
}

PixelRect CLargePictureDlg::SizedGeometry(const PixelRect& before,
                                          const PixelRect& proposed) const {
    const auto edge = LargePictureGeometry::InferSizingEdge(before, proposed);
    if (!edge)
        return proposed;
    // Without a bitmap the proportions the view opened with stand in.
    const double heightPerWidth =
        picture && picture->image.width() > 0
            ? static_cast<double>(picture->image.height()) / picture->image.width()
            : 1.0 / aspectRatio;
    // The height that is not picture, such as the title bar: a window 630 high round a 600 high
    // control gives 30. The control must already have its new size.
    const int extraHeight = frameGeometry().height() - pictureControl->height();
    return LargePictureGeometry::KeepProportions(*edge, proposed, heightPerWidth, extraHeight);
}

// setGeometry() takes the area inside the window frame, so the frame's margins come off first: a
// frame at left 100 with its inside at 108 has a left margin of 8.
void CLargePictureDlg::SetFrameGeometry(const PixelRect& frame) {
    const QMargins margins(geometry().left() - frameGeometry().left(),
                           geometry().top() - frameGeometry().top(),
                           frameGeometry().right() - geometry().right(),
                           frameGeometry().bottom() - geometry().bottom());
    settingGeometry = true;
    setGeometry(frame.ToQRect().marginsRemoved(margins));
    settingGeometry = false;
}

void CLargePictureDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Must come before SizedGeometry, which subtracts the control's height from the window's; with
    // the old height, the dragged distance would count as title bar.
    pictureControl->setGeometry(0, 0, event->size().width(), event->size().height());
    const PixelRect frame = PixelRect::FromQRect(frameGeometry());
    // Only spontaneous events, those from the window system, are corrected; a resize() made by the
    // program keeps its size.
    if (!settingGeometry && event->spontaneous() && isVisible()) {
        const PixelRect sized = SizedGeometry(lastFrame, frame);
        if (sized != frame) {
            lastFrame = sized;
            SetFrameGeometry(sized);
            return;
        }
    }
    lastFrame = frame;
}

// Keeps lastFrame current, so that a plain move is not taken for a moved edge at the next resize.
void CLargePictureDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (!settingGeometry)
        lastFrame = PixelRect::FromQRect(frameGeometry());
}

bool CLargePictureDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pictureControl && event->type() == QEvent::Paint) {
        PaintPicture();
        // Returning true stops the event here, so QFrame does not paint over the picture.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CLargePictureDlg::PaintPicture() {
    QPainter painter(pictureControl);
    const PixelRect client = PixelRect::FromQRect(pictureControl->rect());
    if (downloading || downloadFailed) {
        DrawDownloadStatus(painter, client, downloading);
        return;
    }
    if (picture)
        painter.drawImage(client.ToQRect(), picture->image);
}
