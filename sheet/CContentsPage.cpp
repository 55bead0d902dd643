#include "CContentsPage.h"

#include "ContentsCache.h"
#include "SheetRequests.h"
#include "net/LibraryUrls.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QHeaderView>
#include <QTreeWidget>

CContentsPage::CContentsPage(QWidget* parent) : CSheetPage(QStringLiteral("Contents"), parent) {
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
    // The view reports a double click on a row that cannot be selected too:
    // the note of a cut contents, which leads nowhere.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->flags().testFlag(Qt::ItemIsSelectable)) {
            GoToSelectedEntry();
        }
    });
    fill_ = new ContentsTreeFill(*tree_, LoadContentsImages());
}

bool CContentsPage::Filling() const {
    return fill_->Filling();
}

void CContentsPage::OnInitDialog() {
    ServerRequest request;
    const std::int32_t book = Session().currentBook;
    const RequestResult result = RequestLibraryRows(request, FormatGetContentsUrl(book));
    if (!RequestSucceeded(this, request, result, IDS_CONTENTS_NOT_LOADED,
                          QStringLiteral("Library doesn't have the Contents capability"))) {
        return;
    }
    // The cache stands for the book's contents once it holds them; the reply
    // is read only when it does not.
    ContentsCache& cache = SharedContentsCache();
    if (!cache.HoldsBook(book)) {
        ReadContentsReply(ReplyText(request), book, cache, request.textCut);
    }
    request.ReleaseBody();
    fill_->Start(cache);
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
