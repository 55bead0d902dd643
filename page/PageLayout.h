#pragma once

#include "BlockLayout.h"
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
    // How many of count characters of run, from index from on, fit in
    // available pixels, their widths added up into usedWidth.
    static int CountFitting(const TextRun& run, int from, int count, int available, int& usedWidth);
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
    // The runs first..end - 1 of one paragraph.
    struct Paragraph {
        std::size_t first = 0;
        std::size_t end = 0;
        bool rightToLeft = false; // see ParagraphIsRightToLeft
        bool marked = false;      // the platform's finder marked its breaks in m_marks
    };
    // A character of a paragraph by its run's index.
    struct RunPosition {
        std::size_t run = 0;
        int index = 0;
        friend bool operator==(const RunPosition&, const RunPosition&) = default;
    };
    // The page's paragraphs; which of them the platform's finder reads, and
    // where lines may break and clusters end in those (see linebreaks).
    void FindBreaks();
    // Where the next line starts when the character at overflow does not
    // fit on the line from lineStart: at the last break after lineStart up
    // to overflow, or without one at the last cluster edge; none when that
    // is lineStart itself (false; next is left alone).
    bool LineEnd(RunPosition lineStart, RunPosition overflow, const Paragraph& paragraph,
                 RunPosition& next) const;
    // Whether the first character of run (at index) is a blank that nothing
    // shows as space, laid out with no width: a blank that starts a
    // paragraph (so the start of a line), or the blank carried between two
    // runs before closing punctuation.
    bool HidesFirstBlank(const TextRun& run, std::size_t index) const;
    // Runs first..end - 1: a paragraph's, or those of one line of it that
    // a line break starts, or of a table cell.
    struct RunRange {
        std::size_t first = 0;
        std::size_t end = 0;
    };
    // The paragraph that holds run.
    const Paragraph& ParagraphOf(std::size_t run) const;
    // Lays runs [first, end) from a new line on in width pixels from left,
    // appending their lines; false when not one cluster fits an empty line:
    // layout stops there.
    bool LayFlow(std::size_t first, std::size_t end, int left, int width);
    // Lays a table's runs [begin, end) in columns (TableLayout).
    bool LayTable(const TextRun* begin, const TextRun* end, const QRect& textArea);
    // Breaks runs of paragraph into lines of width pixels from left, the
    // first indented by indent.first and the others by indent.rest. False
    // when not one cluster fits an empty line at the edge.
    bool BreakLines(const Paragraph& paragraph, RunRange runs, int left, ParagraphIndent indent,
                    int width);
    // Adds the line from start up to, not including, next, indent pixels in;
    // height is that of its tallest run, or -1 to have it found.
    void AddLine(RunPosition start, RunPosition next, bool rightToLeft, int height, int indent);
    // How many characters of run from from on a line may take so as to
    // end at its last break up to character from + last: after a blank, or
    // between two characters of Chinese or Japanese. -1 when there is none.
    static int LastBreak(const TextRun& run, int from, int last);
    // The same for a run beyond ASCII, leadOf(index) giving the first byte
    // of character from + index.
    template <typename LeadOf>
    static int LastBreakBy(const TextRun& run, int from, int last, const LeadOf& leadOf);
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
    std::vector<unsigned char> m_carriedBlank;    // of each run: starts with the carried blank
    std::vector<int> m_runStarts;                 // of each run: its first character in the page
    std::vector<Paragraph> m_paragraphs;          // page order, found with the breaks
    // The runs but the first that start a paragraph or follow a line break,
    // in page order, found with the breaks.
    std::vector<std::size_t> m_lineStarts;
    std::vector<unsigned char> m_tableKnows; // of each run: see linebreaks::TableKnows
    std::vector<unsigned char> m_marks;      // of each character the platform reads: see FindBreaks
    std::vector<TextRun> m_runs;             // page order; addresses stay put until ClearPage
    std::vector<TextLine> m_lines;           // rebuilt by BuildLines
    // Names and the characters they stand before (or after, at the end).
    struct Target {
        std::string name;
        int run = 0;
        int index = 0;
    };
    std::vector<Target> m_targets;
    bool m_hasTable = false; // a run lies inside a table
    int m_characterCount = 0;
    int m_lineWidth = 0;
};
