#pragma once

#include "ContentsEntry.h"
#include "ContentsPlacement.h"
#include "PiecewiseFill.h"

#include <QIcon>
#include <array>
#include <cstddef>
#include <vector>

class ContentsCache;
class QTreeWidget;
class QTreeWidgetItem;

// The contents tree's images, in the order of ContentsImage.
using ContentsImages = std::array<QIcon, 4>;
ContentsImages LoadContentsImages();

// Fills a contents tree with a book's entries, in pieces. Each item shows its
// title with its image and carries its page (Qt::UserRole). When the reply
// was cut, a last top-level row says so; it can be neither selected nor
// activated. Until the fill ends the tree's items are left to it.
class ContentsTreeFill : public PiecewiseFill {
    Q_OBJECT

public:
    // At about half a microsecond an entry a piece holds the window for a
    // few milliseconds, and a real book's contents go in at once.
    static constexpr std::size_t kEntriesPerPiece = 5000;

    ContentsTreeFill(QTreeWidget& tree, ContentsImages images); // a child of the tree

    // Adds the cache's entries (a copy: the cache may change meanwhile) to
    // the tree, the first piece of them now. Work not yet done of an earlier
    // start is dropped.
    void Start(const ContentsCache& cache);

protected:
    bool MakePiece() override;

private:
    QTreeWidget& tree_;
    ContentsImages images_;
    std::vector<ContentsEntry> entries_;
    bool cut_ = false;
    std::size_t next_ = 0; // the first entry not yet in the tree
    ContentsItemMap placements_;
    std::vector<QTreeWidgetItem*> items_; // the item of every entry placed so far
};
