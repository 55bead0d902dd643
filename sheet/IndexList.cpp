#include "IndexList.h"

#include "IndexReader.h"
#include "SheetText.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// Words in the order a reader expects of an index: letters of either case
// side by side, the exact text only deciding between equal words.
bool WordBefore(const QString& left, const QString& right) {
    const int folded = QString::compare(left, right, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(left, right, Qt::CaseSensitive) < 0;
}

// The first position whose word comes after the given one.
int InsertionPoint(const QTreeWidget& list, const QString& word) {
    int low = 0;
    int high = list.topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (WordBefore(word, list.topLevelItem(middle)->text(0))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

} // namespace

void SetUpIndexList(QTreeWidget& list) {
    list.setColumnCount(3);
    list.setHeaderLabels(
        {QStringLiteral("Word"), QStringLiteral("Chapter"), QStringLiteral("Context")});
    list.headerItem()->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
    const int widths[] = {80, 60, 280};
    for (int column = 0; column < 3; ++column) {
        list.setColumnWidth(column, widths[column]);
    }
}

void FillIndexList(QTreeWidget& list, std::string_view text) {
    IndexReader reader(text);
    IndexRow row;
    while (reader.ReadIndexRow(row)) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, FromLibraryText(row.word));
        item->setText(1, FromLibraryText(row.chapter));
        item->setText(2, FromLibraryText(row.context));
        item->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, row.page);
        list.insertTopLevelItem(InsertionPoint(list, item->text(0)), item);
    }
}
