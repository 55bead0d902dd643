// Mouse input of CHTMLView: dragging a selection, the cursor over text and
// links, and following a link on release.
#include "CHTMLView.h"
#include "platform/MessageBox.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// The pointing hand of the reader's resources (cursor 133); its hot spot is
// the tip of the finger.
QCursor LinkCursor() {
    const QPixmap hand(QStringLiteral(":/res/cursors/hand.png"));
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 6, 0);
}

} // namespace

void CHTMLView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
}

void CHTMLView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
}

void CHTMLView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void CHTMLView::mouseDoubleClickEvent(QMouseEvent*) {}

void CHTMLView::OnLButtonDown(QPoint point) {
    TextPosition position;
    QPoint caret;
    if (!PositionFromPoint(point, position, &caret))
        return;
    if (m_bSelection)
        viewport()->update(m_rcSelection);
    m_selAnchor = position;
    m_selEnd = position;
    m_ptAnchor = caret;
    SetSelectionShown(false);
    m_bTracking = true;
}

void CHTMLView::OnMouseMove(QPoint point) {
    TextPosition position;
    QPoint caret;
    if (m_bTracking) {
        viewport()->setCursor(Qt::IBeamCursor);
        if (!PositionFromPoint(point, position, &caret))
            return;
        viewport()->update(m_rcSelection);
        m_ptEnd = caret;
        m_selEnd = position;
        SetSelectionShown(true);
        InvertSelection(nullptr);
        viewport()->update(m_rcSelection);
        return;
    }
    const bool overLink = PositionFromPoint(point, position, nullptr) && LinkRunAt(position);
    viewport()->setCursor(overLink ? LinkCursor() : QCursor(Qt::ArrowCursor));
}

void CHTMLView::OnLButtonUp(QPoint point) {
    m_bTracking = false;
    TextPosition position;
    if (!PositionFromPoint(point, position, nullptr))
        return;
    if (const TextRun* run = LinkRunAt(position)) {
        // A copy: whatever OnLink does (a message box, a page change) may
        // replace the runs the link text lives in.
        const std::string linkText = run->link ? *run->link : std::string();
        OnLink(linkText);
    }
}

const TextRun* CHTMLView::LinkRunAt(const TextPosition& position) const {
    if (position.IsEndOfPage() || !(position.run->flags & RUN_LINK))
        return nullptr;
    return position.run;
}

void CHTMLView::OnLink(const std::string& linkText) {
    ShowMessageBox(
        this, QString::fromUtf8(linkText.data(), static_cast<qsizetype>(linkText.size())), MB_OK);
}
