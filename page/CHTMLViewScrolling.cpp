// Scrolling of CHTMLView by whole lines: the scroll bar's position is the
// first visible line, and the pixels that stay visible are moved, not drawn.
#include "CHTMLView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

int CHTMLView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

int CHTMLView::LinesPerPage() const {
    return ::LinesPerPage(m_layout, ClientRect().height());
}

void CHTMLView::UpdateScrollBar() {
    m_scrollSettings = ScrollSettingsFor(m_layout, ClientRect().height());
    QScrollBar* bar = verticalScrollBar();
    // The bar's own maximum is the greatest position, so the thumb's share of
    // the track stays page / (number of lines + 1). Qt keeps the position in range.
    bar->setRange(m_scrollSettings.minimum, m_scrollSettings.Limit());
    bar->setPageStep(m_scrollSettings.page);
}

bool CHTMLView::ScrollToTarget(std::string_view name) {
    const std::optional<TextPosition> target = m_layout.TargetPosition(name);
    if (!target)
        return false;
    const std::optional<int> line = m_geometry.LineOfPosition(*target);
    if (!line)
        return false;
    // The bar keeps the position within its range; every line moved, so
    // the whole client area is painted again.
    verticalScrollBar()->setValue(*line);
    viewport()->update();
    return true;
}

namespace {

// ComputeScroll, but a line move passes a whole band of a table row.
ScrollStep WholeBandStep(const PageLayout& layout, const PageGeometry& geometry, int code,
                         int position, int thumbPosition, int limit, int clipHeight) {
    ScrollStep step = ComputeScroll(layout, code, position, thumbPosition, limit, clipHeight);
    if (code != SB_LINEUP && code != SB_LINEDOWN)
        return step;
    // The lines of a table row's cells share their top and are drawn from
    // the band's first: a line move goes on to the next band's first line,
    // so that what is drawn moves by one band.
    const int band = geometry.BandStart(position);
    for (int at = position + step.lines; step.lines != 0;) {
        const int start = geometry.BandStart(at);
        if (at == start && start != band)
            break;
        const ScrollStep more = ComputeScroll(layout, code, at, 0, limit, clipHeight);
        if (more.lines == 0)
            break;
        step.lines += more.lines;
        step.dy += more.dy;
        at += more.lines;
    }
    return step;
}

} // namespace

void CHTMLView::OnVScroll(int code, int thumbPosition) {
    QScrollBar* bar = verticalScrollBar();
    const int position = bar->value();
    QRect clip = ClientRect();
    clip.setTop(m_margins.top()); // the top margin strip never scrolls
    const ScrollStep step = WholeBandStep(m_layout, m_geometry, code, position, thumbPosition,
                                          m_scrollSettings.Limit(), clip.height());
    if (step.lines == 0)
        return;
    bar->setValue(position + step.lines);
    // Moves the pixels that stay and queues a paint of the strip that comes in.
    viewport()->scroll(0, step.dy, clip);
    // Selection and highlight strips reach below their line into the next
    // one. Where a line left or came in next to lines that stay, those
    // overhanging rows were drawn for the old first line: paint them again.
    if ((m_bSelection && !(m_selAnchor == m_selEnd)) || !m_highlights.empty()) {
        const int seam = step.dy < 0 ? clip.top() : clip.top() + step.dy;
        viewport()->update(QRect(clip.left(), seam, clip.width(), PageGeometry::StripOverhang) &
                           clip);
    }
}

void CHTMLView::OnScrollBarAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        OnVScroll(SB_LINEUP, 0);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        OnVScroll(SB_LINEDOWN, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        OnVScroll(SB_PAGEUP, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        OnVScroll(SB_PAGEDOWN, 0);
        break;
    case QAbstractSlider::SliderMove:
        OnVScroll(SB_THUMBTRACK, bar->sliderPosition());
        break;
    case QAbstractSlider::SliderToMinimum:
        OnVScroll(SB_TOP, 0);
        break;
    case QAbstractSlider::SliderToMaximum:
        OnVScroll(SB_BOTTOM, 0);
        break;
    default:
        break;
    }
    // The bar has already moved its slider for the action; only what OnVScroll
    // decided may stand.
    bar->setSliderPosition(bar->value());
}

void CHTMLView::scrollContentsBy(int, int) {}

void CHTMLView::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void CHTMLView::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}
