#pragma once

#include "TextLine.h"

#include <cstddef>
#include <vector>

struct TextRun;

// Tables in columns: which runs make rows and cells, how wide each column
// is, and how the lines of a row's cells stand side by side. Line fitting
// itself stays with PageLayout, which lays each cell as a narrow page.
namespace tablelayout {

// Pixels between two columns.
constexpr int ColumnGap = 12;
// Cells of a row beyond this many join the last column.
constexpr std::size_t MaxColumns = 32;

// A row's cells: [begin, end) of runs each.
struct Cell {
    const TextRun* begin = nullptr;
    const TextRun* end = nullptr;
};
using Row = std::vector<Cell>;

// The end of the block of runs that starts at begin: the runs up to the
// first that lies inside a table when begin does not, or outside when it
// does.
const TextRun* EndOfBlock(const TextRun* begin, const TextRun* end);

// The rows and cells of a table's runs: a row starts at RUN_TABLE_ROW, a
// cell at RUN_TABLE_CELL, and the table's first run starts both.
std::vector<Row> RowsOf(const TextRun* begin, const TextRun* end);

// Pixels: the widest line the cell's runs would make on an endless page
// (lines end at paragraphs and line breaks), and its widest character.
int NaturalWidth(const Cell& cell);
int WidestCharacter(const Cell& cell);

// Column widths for a table lineWidth pixels wide: every column its natural
// width when all fit with their gaps; else the room left once narrow
// columns have theirs is shared evenly among the wide ones, which then wrap,
// though no column is narrower than its widest character (such a table may
// reach beyond the page).
std::vector<int> ColumnWidths(const std::vector<int>& natural, const std::vector<int>& least,
                              int lineWidth);

// Arranges one row: cellLines[c] holds the lines cell c was laid in (left
// edges within the cell), columnLeft[c] and columnWidth[c] the cell's
// column. Appends to lines the row's bands: the k-th lines of all cells,
// left to right, side by side (all but the last of a band share its top),
// each band as tall as its tallest line; the last band ends with gap.
void AppendRow(std::vector<TextLine>& lines, const std::vector<std::vector<TextLine>>& cellLines,
               const std::vector<int>& columnLeft, const std::vector<int>& columnWidth, int gap);

} // namespace tablelayout
