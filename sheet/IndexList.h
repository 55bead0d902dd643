#pragma once

#include "IndexReader.h"
#include "PiecewiseFill.h"

#include <cstddef>
#include <vector>

class QTreeWidget;

// The index list: three columns (Word, Chapter, Context) with every row in
// ascending order of its word, whatever the order of the texts it came
// from. Each item carries its row's page (Qt::UserRole).

// Gives the list its three columns, as the index page opens.
void SetUpIndexList(QTreeWidget& list);

// Adds rows to those already in the list, each in its place by word, in
// pieces; rows with equal words keep the order they came in, after those
// already there. Rows added while pieces wait go in after them.
class IndexListFill : public PiecewiseFill {
    Q_OBJECT

public:
    // A piece of rows is sorted, then merged into the list with one
    // insertion for each run of them that lands between the same two rows;
    // an insertion moves every row after it. So a piece takes as many rows
    // as keep that near kRowMovesPerPiece (a few milliseconds), within
    // these bounds: a short list takes a long lookup in one piece, a long
    // one takes fewer rows at a time.
    static constexpr std::size_t kMaxRowsPerPiece = 5000;
    static constexpr std::size_t kMinRowsPerPiece = 50;
    static constexpr std::size_t kRowMovesPerPiece = 20'000'000;

    explicit IndexListFill(QTreeWidget& list); // a child of the list

    // The first piece goes in now.
    void Add(std::vector<IndexRow> rows);

protected:
    bool MakePiece() override;

private:
    std::size_t RowsForNextPiece() const;

    QTreeWidget& list_;
    std::vector<IndexRow> waiting_;
    std::size_t next_ = 0; // the first waiting row not yet in the list
};
