#pragma once

#include "TextLine.h"
#include "TextRun.h"

#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TextMeasurer;

// The runs and lines of one page: building runs from markup, measuring them
// once, and breaking them into lines using only the stored widths.
class PageLayout {
public:
    // Replaces the page: runs from the markup, measured with the measurer.
    // Lines are left for BuildLines.
    void LoadMarkup(const char* text, int length, TextMeasurer& measurer);
    // Frees every run; the lines go too, since they point into the runs.
    void ClearPage();

    void BuildRuns(const char* text, int length);
    // Fills height, charWidths and width of every run. Widths of a
    // character in a style depend neither on its neighbours nor on the page,
    // so each (style, code point) pair is measured once for the life of the
    // measurer and the result reused.
    void MeasureRuns(TextMeasurer& measurer);
    // textArea: the client rectangle less the margins, pixels, client
    // coordinates. Only the left and right edges matter.
    void BuildLines(const QRect& textArea);

    // How many of count characters of run, from index from on, fit in
    // available pixels; breaks after the last blank when one was seen, or
    // between two ideographs if that comes later.
    // usedWidth (pixels) is set only when all count characters are placed,
    // which includes a last blank that overflows.
    static int FitCharacters(const TextRun& run, int from, int count, int available,
                             int& usedWidth);
    static int HeadingGap(unsigned int flags);
    static int ParagraphGap(unsigned int flags);

    const std::vector<TextRun>& Runs() const { return m_runs; }
    const std::vector<TextLine>& Lines() const { return m_lines; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    // Pixels from the top of line index to the top of the next.
    int LineHeight(int index) const { return m_lines[static_cast<std::size_t>(index)].Advance(); }
    int CharacterCount() const { return m_characterCount; }
    // Pixels: the width of the text area the lines were last built for.
    int LineWidth() const { return m_lineWidth; }

    // The first character after the page's first <TARGET name>, if any.
    std::optional<TextPosition> TargetPosition(std::string_view name) const;

    TextPosition FirstPosition() const;
    // (run, i + 1), or the next run's start, or the end of the page.
    TextPosition Successor(const TextPosition& position) const;
    // Pixels: the width of the character at position (not the end of the page).
    static int WidthAt(const TextPosition& position);
    int RunIndex(const TextRun* run) const { return static_cast<int>(run - m_runs.data()); }

private:
    // Lays runs [begin, end) in textArea from a new line on, appending
    // their lines; false when not one character fits on an empty line.
    bool LayFlow(const TextRun* begin, const TextRun* end, const QRect& textArea);
    // Lays a table's runs [begin, end) in columns (TableLayout).
    bool LayTable(const TextRun* begin, const TextRun* end, const QRect& textArea);
    // How many characters of run from from on a line may take so as to
    // end at its last break up to character from + last: after a blank, or
    // between two characters of Chinese or Japanese. -1 when there is none.
    static int LastBreak(const TextRun& run, int from, int last);
    // The same for a run beyond ASCII, leadOf(index) giving the first byte
    // of character from + index.
    template <typename LeadOf>
    static int LastBreakBy(const TextRun& run, int from, int last, const LeadOf& leadOf);
    TextPosition LastPositionOf(const TextRun& run) const;
    // Whether the paragraph that starts with first reads right to left: its
    // first letter does.
    bool ParagraphIsRightToLeft(const TextRun& first) const;
    template <typename Storage> static void ReleaseIfLarge(Storage& storage);

    // The characters (UTF-8) and widths of all runs, in page order; each
    // run views its part.
    std::string m_text;
    std::vector<int> m_widths;
    std::vector<std::uint32_t> m_characterStarts; // of runs beyond ASCII, in page order
    std::vector<std::size_t> m_runBytes;          // bytes of each run while runs are built
    std::vector<TextRun> m_runs;                  // page order; addresses stay put until ClearPage
    std::vector<TextLine> m_lines;                // rebuilt by BuildLines
    std::vector<std::pair<std::string, int>> m_targets; // names and the runs they stand before
    bool m_hasTable = false;                            // a run lies inside a table
    int m_characterCount = 0;
    int m_lineWidth = 0;
};
