#include "CHTMLView.h"

#include "QtTextMeasurer.h"
#include "RunFont.h"

#include <QFont>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>

CHTMLView::CHTMLView(QWidget* parent, std::unique_ptr<TextMeasurer> measurer)
    : QAbstractScrollArea(parent), m_measurer(std::move(measurer)) {
    if (!m_measurer)
        m_measurer = std::make_unique<QtTextMeasurer>();
    setObjectName(QStringLiteral("HTMLViewClass"));
    setFrameShape(QFrame::NoFrame);
    // Always shown, so that the text width does not change with the page.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The cursor is set on every move, with or without a button down.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CHTMLView::OnScrollBarAction);
}

CHTMLView::~CHTMLView() = default;

QRect CHTMLView::ClientRect() const {
    return viewport()->rect();
}

QRect CHTMLView::TextArea() const {
    return ClientRect().marginsRemoved(m_margins);
}

bool CHTMLView::LoadMarkup(const char* text, int length) {
    ClearPage();
    m_layout.BuildRuns(text, length);
    MeasureRuns();
    BuildLines();
    {
        // A new page starts at its first line; the bar is redrawn by the update below.
        const QSignalBlocker blocker(verticalScrollBar());
        verticalScrollBar()->setValue(0);
    }
    UpdateScrollBar();
    viewport()->update();
    return true;
}

void CHTMLView::ClearPage() {
    m_layout.ClearPage();
    SetSelectionShown(false);
    m_bTracking = false;
    m_highlights.clear();
    m_rcSelection = QRect();
    // The lines went with the runs, so the bar must not offer positions (and
    // scroll distances) of lines that no longer exist.
    UpdateScrollBar();
    viewport()->update();
}

void CHTMLView::CreateRunFont(QFont& font, unsigned int flags) {
    font = ::CreateRunFont(flags);
}

void CHTMLView::MeasureRuns() {
    m_layout.MeasureRuns(*m_measurer);
}

int CHTMLView::FitCharacters(const TextRun& run, int from, int count, int available,
                             int& usedWidth) {
    return PageLayout::FitCharacters(run, from, count, available, usedWidth);
}

void CHTMLView::BuildLines() {
    m_layout.BuildLines(TextArea());
}

void CHTMLView::OnSize() {
    // Runs, not lines: a page loaded into a window too narrow for its first
    // character has no lines yet, and must be laid out once there is room.
    if (m_layout.Runs().empty())
        return;
    BuildLines();
    UpdateScrollBar();
}

void CHTMLView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    OnSize();
    // The lines moved: the whole client area is painted again.
    viewport()->update();
}

bool CHTMLView::PositionFromPoint(QPoint point, TextPosition& position, QPoint* caret) const {
    return m_geometry.PositionFromPoint(point, FirstVisibleLine(), position, caret);
}

std::optional<int> CHTMLView::LineOfPosition(const TextPosition& position) const {
    return m_geometry.LineOfPosition(position);
}

int CHTMLView::OffsetOfPosition(const TextPosition& position) const {
    return m_geometry.OffsetOfPosition(position);
}

std::optional<TextPosition> CHTMLView::PositionOfOffset(int offset) const {
    return m_geometry.PositionOfOffset(offset);
}

std::vector<QRect> CHTMLView::RangeRectangles(const TextPosition& from,
                                              const TextPosition& to) const {
    return m_geometry.RangeRectangles(from, to, FirstVisibleLine(), ClientRect());
}

void CHTMLView::AddHighlight(const HighlightRecord& record) {
    m_highlights.push_back(record);
}

bool CHTMLView::AddHighlightAt(int startOffset, int endOffset, const std::string& text) {
    const std::optional<TextPosition> start = PositionOfOffset(startOffset);
    const std::optional<TextPosition> end = PositionOfOffset(endOffset);
    if (!start || !end)
        return false;
    HighlightRecord record;
    record.start = *start;
    record.end = *end;
    record.startOffset = startOffset;
    record.endOffset = endOffset;
    record.text = text;
    AddHighlight(record);
    for (const QRect& rectangle : RangeRectangles(record.start, record.end))
        viewport()->update(rectangle);
    return true;
}

std::pair<TextPosition, TextPosition> CHTMLView::SelectionInOrder() const {
    // In page order rather than by caret points: on a right-to-left line
    // the later character lies to the left.
    return m_geometry.InPageOrder(m_selAnchor, m_selEnd);
}

void CHTMLView::SetSelectionShown(bool shown) {
    if (m_bSelection == shown)
        return;
    m_bSelection = shown;
    Q_EMIT selectionStateChanged(shown);
}

void CHTMLView::OnHighlightText() {
    if (!CanHighlightText())
        return;
    const auto [from, to] = SelectionInOrder();
    HighlightRecord record;
    record.start = from;
    record.end = to;
    record.startOffset = OffsetOfPosition(from);
    record.endOffset = OffsetOfPosition(to);
    record.colour = HIGHLIGHT_YELLOW;
    AddHighlight(record);
    viewport()->update(m_rcSelection);
    m_bHighlightsModified = true;
}
