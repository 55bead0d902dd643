#pragma once

#include "HighlightRecord.h"
#include "PageGeometry.h"
#include "PageLayout.h"
#include "PageScrolling.h"
#include "TextMeasurer.h"

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QPainter;

// The page view: lays out one page of markup, draws it, scrolls it by whole
// lines with its vertical scroll bar, and lets the user select text, turn the
// selection into highlights and follow links.
//
// Coordinates are pixels in the client area, which is the viewport: the
// scroll bar lies outside it. The first visible line is the scroll bar's
// position and is drawn at the top margin.
class CHTMLView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // measurer: how characters are measured; null measures with the screen's
    // font metrics.
    explicit CHTMLView(QWidget* parent = nullptr, std::unique_ptr<TextMeasurer> measurer = nullptr);
    ~CHTMLView() override;

    // --- Page and layout ---
    // Replaces the page; the text is not owned and need not outlive the call.
    bool LoadMarkup(const char* text, int length);
    void ClearPage();
    static void CreateRunFont(QFont& font, unsigned int flags);
    void MeasureRuns();
    static int FitCharacters(const TextRun& run, int from, int count, int available,
                             int& usedWidth);
    void BuildLines();
    static int HeadingGap(unsigned int flags) { return PageLayout::HeadingGap(flags); }
    static int ParagraphGap(unsigned int flags) { return PageLayout::ParagraphGap(flags); }
    const PageLayout& Layout() const { return m_layout; }

    // --- Scrolling ---
    int LineHeight(int index) const { return m_layout.LineHeight(index); }
    int LinesPerPage() const;
    void UpdateScrollBar();
    // code: one of the SB_ scroll codes; thumbPosition: for SB_THUMBTRACK.
    void OnVScroll(int code, int thumbPosition);
    int FirstVisibleLine() const;
    // Scrolls so that the line holding the page's <TARGET name> comes first
    // (or as near the top as the last lines allow). False, and nothing
    // moved, when the page has no such target.
    bool ScrollToTarget(std::string_view name);

    // --- Positions and offsets ---
    bool PositionFromPoint(QPoint point, TextPosition& position, QPoint* caret) const;
    std::optional<int> LineOfPosition(const TextPosition& position) const;
    int OffsetOfPosition(const TextPosition& position) const;
    std::optional<TextPosition> PositionOfOffset(int offset) const;

    // --- Highlights ---
    void AddHighlight(const HighlightRecord& record);
    // Places a highlight given by character offsets, as the server stores
    // them. False, and nothing added, when an offset is beyond the page.
    bool AddHighlightAt(int startOffset, int endOffset, const std::string& text = {});
    const std::vector<HighlightRecord>& Highlights() const { return m_highlights; }
    bool HighlightsModified() const { return m_bHighlightsModified; }
    void SetHighlightsModified(bool modified) { m_bHighlightsModified = modified; }

    // --- Selection and the Highlight Text command (32776) ---
    bool HasSelection() const { return m_bSelection; }
    bool CanHighlightText() const { return m_bSelection; }
    void OnHighlightText();

Q_SIGNALS:
    // Emitted when a selection appears or goes, so that the Highlight Text
    // command can follow CanHighlightText.
    void selectionStateChanged(bool hasSelection);

protected:
    // Called with the link text of the link under the released button. The
    // plain view shows it in a message box; the page text view navigates.
    virtual void OnLink(const std::string& linkText);

    void OnDraw(QPainter& painter);
    void DrawRuns(QPainter& painter);
    void PaintHighlights(QPainter& painter);
    // Recomputes m_rcSelection; inverts the selection when painter is given.
    void InvertSelection(QPainter* painter);
    void OnSize();

    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);

    // Qt events, forwarded to the handlers above.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The window takes double clicks but has no use for them: the second
    // press of a double click neither starts nor ends a selection.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Only the scroll bar moves the page: no wheel and no keys.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // OnVScroll moves the pixels itself.
    void scrollContentsBy(int dx, int dy) override;

private:
    QRect ClientRect() const;
    QRect TextArea() const;
    std::vector<QRect> RangeRectangles(const TextPosition& from, const TextPosition& to) const;
    std::pair<TextPosition, TextPosition> SelectionInOrder() const;
    void SetSelectionShown(bool shown);
    void OnScrollBarAction(int action);
    // The run whose character follows position, if it is a link.
    const TextRun* LinkRunAt(const TextPosition& position) const;

    std::unique_ptr<TextMeasurer> m_measurer;
    PageLayout m_layout;
    PageGeometry m_geometry{m_layout};
    QMargins m_margins{PageGeometry::Margin, PageGeometry::Margin, PageGeometry::Margin,
                       PageGeometry::Margin}; // pixels
    ScrollSettings m_scrollSettings;          // as last given to the scroll bar

    std::vector<HighlightRecord> m_highlights; // in the order they were added
    TextPosition m_selAnchor;                  // where the drag started
    TextPosition m_selEnd;                     // where the drag is now
    QPoint m_ptAnchor;                  // caret point of m_selAnchor: boundary x, top of its line
    QPoint m_ptEnd;                     // caret point of m_selEnd
    QRect m_rcSelection;                // union of the selection's rectangles as last computed
    bool m_bSelection = false;          // a selection is shown
    bool m_bTracking = false;           // the left button went down on text and is still down
    bool m_bHighlightsModified = false; // a highlight was added since the last upload
};
