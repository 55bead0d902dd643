#include "ContentsTree.h"

#include "ContentsCache.h"
#include "SheetText.h"
#include "res/StringTable.h"

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <unordered_map>
#include <utility>

ContentsImages LoadContentsImages() {
    return {QIcon(QStringLiteral(":/res/icons/contents-book.png")),
            QIcon(QStringLiteral(":/res/icons/contents-page-yellow.png")),
            QIcon(QStringLiteral(":/res/icons/contents-page-cyan.png")),
            QIcon(QStringLiteral(":/res/icons/contents-page-green.png"))};
}

ContentsTreeFill::ContentsTreeFill(QTreeWidget& tree, ContentsImages images)
    : PiecewiseFill(&tree), tree_(tree), images_(std::move(images)) {}

void ContentsTreeFill::Start(const ContentsCache& cache) {
    entries_ = cache.Entries();
    cut_ = cache.WasCut();
    next_ = 0;
    placements_ = ContentsItemMap();
    items_.clear();
    items_.reserve(entries_.size());
    Fill();
}

bool ContentsTreeFill::MakePiece() {
    // Items are made away from the tree and handed to it together, so the
    // view hears of one insertion per parent and piece instead of one per
    // entry. Only entries under items of earlier pieces, already in the
    // tree, need that; the others go under items still away from it.
    const std::size_t firstOfPiece = items_.size();
    const std::size_t end = std::min(entries_.size(), next_ + kEntriesPerPiece);
    QList<QTreeWidgetItem*> topLevel;
    std::unordered_map<int, QList<QTreeWidgetItem*>> underShownItems;
    for (; next_ < end; ++next_) {
        const ContentsEntry& entry = entries_[next_];
        const ContentsPlacement placement = placements_.Place(entry);
        auto* item = new QTreeWidgetItem();
        item->setText(0, FromLibraryText(entry.title));
        item->setIcon(0, images_[placement.image]);
        item->setData(0, Qt::UserRole, entry.page);
        if (placement.parent < 0) {
            topLevel.append(item);
        } else if (static_cast<std::size_t>(placement.parent) >= firstOfPiece) {
            items_[placement.parent]->addChild(item);
        } else {
            underShownItems[placement.parent].append(item);
        }
        items_.push_back(item);
    }
    const bool more = next_ < entries_.size();
    if (!more && cut_) {
        auto* note =
            new QTreeWidgetItem({LoadStringResource(IDS_CONTENTS_REPLY_CUT).arg(entries_.size())});
        note->setFlags(Qt::NoItemFlags);
        topLevel.append(note);
    }
    for (auto& [parent, children] : underShownItems) {
        items_[parent]->addChildren(children);
    }
    tree_.addTopLevelItems(topLevel);
    if (!more) {
        // The tree owns the items now; let the copies go.
        std::vector<ContentsEntry>().swap(entries_);
        std::vector<QTreeWidgetItem*>().swap(items_);
        placements_ = ContentsItemMap();
        next_ = 0;
    }
    return more;
}
