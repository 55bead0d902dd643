#include "CContentsPage.h"

#include "ContentsCache.h"
#include "SheetRequests.h"
#include "net/LibraryUrls.h"
#include "session/SessionState.h"

#include <QHeaderView>
#include <QTreeWidget>

CContentsPage::CContentsPage(QWidget* parent)
    : CSheetPage(QStringLiteral("Contents"), parent), images_(LoadContentsImages()) {
    tree_ = Place(new QTreeWidget(this), QRect(3, 3, 148, 89));
    tree_->setObjectName(QStringLiteral("contentsTree"));
    tree_->setHeaderHidden(true);
    // Top-level entries have no expand button of their own.
    tree_->setRootIsDecorated(false);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setIconSize(QSize(16, 16));
    tree_->setUniformRowHeights(true);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { GoToSelectedEntry(); });
}

void CContentsPage::OnInitDialog() {
    ServerRequest request;
    const std::int32_t book = Session().currentBook;
    const RequestResult result = RequestLibraryText(request, FormatGetContentsUrl(book));
    if (!RequestSucceeded(this, result,
                          QStringLiteral("Library doesn't have the Contents capability"))) {
        return;
    }
    BuildContentsTree(*tree_, ReplyText(request), SharedContentsCache(), book, images_);
    request.ReleaseBody();
    if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
        first->setExpanded(true);
    }
}

void CContentsPage::GoToSelectedEntry() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    PostGoToPage(selected.front()->data(0, Qt::UserRole).toInt());
}
