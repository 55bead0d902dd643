/*
 * A table passes through here in steps: its block of runs is found, split into rows and cells, and
 * measured for column widths; then, once each cell has been laid into lines, those lines are
 * merged into side-by-side bands. Cells are only pointer ranges into the caller's runs, so the
 * runs must stay in place meanwhile.
 */
#include "TableLayout.h"

#include "TextRun.h"

#include <algorithm>

namespace tablelayout {

// The first run is read before the loop, so the block must hold at least one run.
const TextRun* EndOfBlock(const TextRun* begin, const TextRun* end) {
    const bool inTable = (begin->flags & RUN_IN_TABLE) != 0;
    const TextRun* run = begin;
    while (run != end && ((run->flags & RUN_IN_TABLE) != 0) == inTable)
        ++run;
    return run;
}

std::vector<Row> RowsOf(const TextRun* begin, const TextRun* end) {
    std::vector<Row> rows;
    for (const TextRun* run = begin; run != end; ++run) {
        // The first run opens a row whatever its flags, so rows.back() below always exists.
        if (run == begin || (run->flags & RUN_TABLE_ROW))
            rows.emplace_back();
        Row& row = rows.back();
        const bool startsCell =
            row.empty() || ((run->flags & RUN_TABLE_CELL) && row.size() < MaxColumns);
        // With cellStarts 3 on a new row, two empty cells go in first and the run lands in the
        // third column. The bound keeps one place free for the run's own cell.
        if (startsCell) {
            // Cells started with no text between them stay, empty, in their
            // columns.
            for (int empty = 1; empty < run->cellStarts && row.size() + 1 < MaxColumns; ++empty)
                row.push_back({run, run});
            row.push_back({run, run});
        }
        // Runs are contiguous, so moving the end takes this run into the cell, also when the row
        // is full and no new cell starts.
        row.back().end = run + 1;
    }
    return rows;
}

int NaturalWidth(const Cell& cell) {
    int widest = 0;
    int line = 0;
    for (const TextRun* run = cell.begin; run != cell.end; ++run) {
        if (run != cell.begin && (run->flags & (RUN_PARAGRAPH | RUN_LINE_BREAK)))
            line = 0;
        int width = 0;
        // Negative widths count as nothing here.
        for (const int character : run->charWidths)
            width += std::max(character, 0);
        line += width;
        widest = std::max(widest, line);
    }
    return widest;
}

int WidestCharacter(const Cell& cell) {
    // Starting at 1 keeps the result positive even for an empty cell.
    int widest = 1;
    for (const TextRun* run = cell.begin; run != cell.end; ++run) {
        for (const int character : run->charWidths)
            widest = std::max(widest, character);
    }
    return widest;
}

std::vector<int> ColumnWidths(const std::vector<int>& natural, const std::vector<int>& least,
                              int lineWidth) {
    const std::size_t count = natural.size();
    std::vector<int> widths(natural);
    if (count == 0)
        return widths;
    const long long gaps = static_cast<long long>(ColumnGap) * static_cast<long long>(count - 1);
    long long room = std::max(static_cast<long long>(lineWidth) - gaps, 0LL);
    long long total = 0;
    for (const int width : natural)
        total += width;
    if (total <= room)
        return widths;
    // The narrow columns keep their width, from the narrowest on, while
    // they are narrower than an even share of what is left.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&natural](std::size_t a, std::size_t b) { return natural[a] < natural[b]; });
    std::size_t left = count;
    std::size_t next = 0;
    // For natural widths 20, 100 and 300 on a line of 224, the gaps leave 200. The 20 fits (20 * 3
    // <= 200) and leaves 180 for two; 100 does not (100 * 2 > 180), so both remaining columns get
    // 90.
    while (next < count &&
           static_cast<long long>(natural[order[next]]) * static_cast<long long>(left) <= room) {
        room -= natural[order[next]];
        --left;
        ++next;
    }
    for (; next < count; ++next) {
        const std::size_t column = order[next];
        // At least one column is still unplaced here, so left is never 0.
        const int share = static_cast<int>(room / static_cast<long long>(left));
        widths[column] = std::max(share, least[column]);
    }
    return widths;
}

void AppendRow(std::vector<TextLine>& lines, const std::vector<std::vector<TextLine>>& cellLines,
               const std::vector<int>& columnLeft, const std::vector<int>& columnWidth, int gap) {
    std::size_t bands = 0;
    for (const std::vector<TextLine>& cell : cellLines)
        bands = std::max(bands, cell.size());
    for (std::size_t k = 0; k < bands; ++k) {
        int advance = 0;
        for (std::size_t c = 0; c < cellLines.size(); ++c) {
            if (k >= cellLines[c].size())
                continue;
            TextLine line = cellLines[c][k];
            // The advance has to be read before the gaps are cleared and sharesTop is set, as both
            // change it.
            advance = std::max(advance, line.Advance());
            const int indent = line.left;
            line.left = columnLeft[c] + indent;
            line.width = std::max(columnWidth[c] - indent, 1);
            line.headingGap = 0;
            line.paragraphGap = 0;
            line.sharesTop = true;
            lines.push_back(line);
        }
        // Some cell has a line k, so this is a line of the current band. If a 20 pixel line with a
        // gap of 8 stands beside a last line of 16, the last one advances by 28.
        TextLine& last = lines.back();
        last.sharesTop = false;
        // The band advances by its tallest line with that line's gap.
        last.bandHeight = advance;
    }
    // A row without lines adds nothing, and the line before it keeps its gap.
    if (bands > 0)
        lines.back().paragraphGap = gap;
}

} // namespace tablelayout
