#include "IndexList.h"

#include "SheetText.h"

#include <QHeaderView>
#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Words in the order a reader expects of an index: letters of either case
// side by side, the exact text only deciding between equal words.
bool WordBefore(const QString& left, const QString& right) {
    const int folded = QString::compare(left, right, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(left, right, Qt::CaseSensitive) < 0;
}

// The first position at or after low whose word comes after the given one.
int InsertionPoint(const QTreeWidget& list, const QString& word, int low) {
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

struct NewItem {
    QString word;
    QTreeWidgetItem* item;
};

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

IndexListFill::IndexListFill(QTreeWidget& list) : PiecewiseFill(&list), list_(list) {}

void IndexListFill::Add(std::vector<IndexRow> rows) {
    if (next_ == waiting_.size()) {
        waiting_ = std::move(rows);
        next_ = 0;
    } else {
        waiting_.insert(waiting_.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
    }
    Fill();
}

std::size_t IndexListFill::RowsForNextPiece() const {
    const auto listRows = static_cast<std::size_t>(list_.topLevelItemCount());
    return std::clamp(kRowMovesPerPiece / (listRows + 1), kMinRowsPerPiece, kMaxRowsPerPiece);
}

bool IndexListFill::MakePiece() {
    const std::size_t end = std::min(waiting_.size(), next_ + RowsForNextPiece());
    std::vector<NewItem> made;
    made.reserve(end - next_);
    for (; next_ < end; ++next_) {
        const IndexRow& row = waiting_[next_];
        auto* item = new QTreeWidgetItem();
        item->setText(0, FromLibraryText(row.word));
        item->setText(1, FromLibraryText(row.chapter));
        item->setText(2, FromLibraryText(row.context));
        item->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, row.page);
        made.push_back({item->text(0), item});
    }
    std::stable_sort(made.begin(), made.end(), [](const NewItem& left, const NewItem& right) {
        return WordBefore(left.word, right.word);
    });

    // Where each run goes among the rows already there; the runs are then
    // inserted from the last to the first, so the places found stay true.
    std::vector<std::pair<int, QList<QTreeWidgetItem*>>> runs;
    int low = 0;
    for (const NewItem& next : made) {
        low = InsertionPoint(list_, next.word, low);
        if (runs.empty() || runs.back().first != low) {
            runs.push_back({low, {}});
        }
        runs.back().second.append(next.item);
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        list_.insertTopLevelItems(run->first, run->second);
    }

    const bool more = next_ < waiting_.size();
    if (!more) {
        std::vector<IndexRow>().swap(waiting_);
        next_ = 0;
    }
    return more;
}
