/*
 * Fills a tree widget from the cache, which is first loaded from the reply when it cannot stand
 * for the current book. Entries then pass in order through a placement map, and the index it
 * answers picks the parent item out of those already made.
 */
#include "ContentsTree.h"

#include "ContentsCache.h"
#include "ContentsPlacement.h"
#include "ContentsReader.h"
#include "SheetText.h"

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <vector>

ContentsImages LoadContentsImages() {
    return {QIcon(QStringLiteral(":/res/icons/contents-book.png")),
            QIcon(QStringLiteral(":/res/icons/contents-page-yellow.png")),
            QIcon(QStringLiteral(":/res/icons/contents-page-cyan.png")),
            QIcon(QStringLiteral(":/res/icons/contents-page-green.png"))};
}

void BuildContentsTree(QTreeWidget& tree, std::string_view reply, ContentsCache& cache,
                       std::int32_t currentBook, const ContentsImages& images) {
    // A reply without a complete entry leaves the cache empty, so HoldsBook stays false and the
    // next call reads its reply.
    if (!cache.HoldsBook(currentBook)) {
        cache.StartBook(currentBook);
        ContentsReader reader(reply);
        ContentsEntry entry;
        while (reader.ReadContentsLine(entry)) {
            cache.Append(entry);
        }
    }

    // Items are made away from the tree and handed to it in one go, so the
    // view hears of one insertion instead of one per entry.
    const std::vector<ContentsEntry>& entries = cache.Entries();
    ContentsItemMap placements;
    std::vector<QTreeWidgetItem*> items;
    items.reserve(entries.size());
    QList<QTreeWidgetItem*> topLevel;
    for (const ContentsEntry& entry : entries) {
        const ContentsPlacement placement = placements.Place(entry);
        // The map counts in step with items, so a parent index points at an item already made.
        auto* item = placement.parent < 0 ? new QTreeWidgetItem()
                                          : new QTreeWidgetItem(items[placement.parent]);
        item->setText(0, FromLibraryText(entry.title));
        item->setIcon(0, images[placement.image]);
        item->setData(0, Qt::UserRole, entry.page);
        items.push_back(item);
        if (placement.parent < 0) {
            topLevel.append(item);
        }
    }
    // The tree takes ownership of these items and, through them, of their children; what it held
    // before stays.
    tree.addTopLevelItems(topLevel);
}
