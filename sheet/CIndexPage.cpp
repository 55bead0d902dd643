/*
 * Shows index rows in a flat list and adds to them with each successful lookup. A lookup sends the
 * typed word with the current book to the library, then hands the finished request to WindowProc,
 * which parses the reply and passes the rows to the list's fill. Sample rows take the same parser
 * and fill when the page is first shown. Each row carries its page number, which is what a double
 * click or the display button posts on.
 */
#include "CIndexPage.h"

#include "IndexList.h"
#include "IndexReader.h"
#include "SheetRequests.h"
#include "SheetText.h"
#include "net/LibraryUrls.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cstddef>
#include <utility>

CIndexPage::CIndexPage(QWidget* parent) : CSheetPage(QStringLiteral("Index"), parent) {
    Place(new QLabel(QStringLiteral("Type in the word to find:"), this), QRect(3, 3, 91, 8));
    edit_ = Place(new QLineEdit(this), QRect(3, 14, 89, 12));
    edit_->setObjectName(QStringLiteral("indexWord"));
    Place(new QLabel(QStringLiteral("Select one to display:"), this), QRect(3, 32, 68, 8));
    list_ = Place(new QTreeWidget(this), QRect(3, 42, 148, 50));
    list_->setObjectName(QStringLiteral("indexList"));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    // Equal row heights let the view measure one row instead of all of them, which counts in a
    // long list.
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);
    list_->setFrameShadow(QFrame::Sunken);
    // The fill becomes a child of the list, so the list has to exist first and deletes the fill
    // with itself.
    fill_ = new IndexListFill(*list_);
    auto* find = Place(new QPushButton(QStringLiteral("&Find"), this), QRect(111, 5, 40, 14));
    find->setObjectName(QStringLiteral("findButton"));
    auto* display =
        Place(new QPushButton(QStringLiteral("&Display"), this), QRect(111, 22, 40, 14));
    display->setObjectName(QStringLiteral("displayButton"));

    QWidget::setTabOrder(edit_, list_);
    QWidget::setTabOrder(list_, find);
    QWidget::setTabOrder(find, display);

    connect(find, &QPushButton::clicked, this, [this] { LookUpIndexWord(); });
    connect(display, &QPushButton::clicked, this, [this] { DisplaySelectedRow(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { DisplaySelectedRow(); });
    // Enter in the word looks it up rather than closing the sheet.
    connect(edit_, &QLineEdit::returnPressed, this, [this] { LookUpIndexWord(); });
}

bool CIndexPage::Filling() const {
    return fill_->Filling();
}

void CIndexPage::OnInitDialog() {
    // The columns come before the rows, which fill texts 0 to 2.
    SetUpIndexList(*list_);
    fill_->Add(ReadIndexText(SampleIndexText).rows);
}

LRESULT CIndexPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Any other message, a wParam other than 1 or a null record is ignored and also answers 0.
    if (message == WM_REQUEST_DONE && wParam == 1 && lParam != 0) {
        const auto& request = *reinterpret_cast<const ServerRequest*>(lParam);
        IndexText text = ReadIndexText(ReplyText(request), request.textCut);
        // Counted before the move below, which gives the rows away; the message needs the number
        // taken from this reply, not the length of the list.
        const std::size_t rows = text.rows.size();
        fill_->Add(std::move(text.rows));
        if (text.cut) {
            ShowMessageBox(this, LoadStringResource(IDS_INDEX_REPLY_CUT).arg(rows), MB_OK);
        }
    }
    return 0;
}

void CIndexPage::LookUpIndexWord() {
    WaitCursor wait;
    const QString text = edit_->text();
    ServerRequest request;
    const RequestResult result = RequestLibraryRows(
        request, FormatGetIndexWordUrl(Session().currentBook, ToLibraryText(text)));
    if (!RequestSucceeded(this, request, result, IDS_INDEX_NOT_LOOKED_UP,
                          TextNotFoundMessage(text))) {
        return;
    }
    // A direct call, not a posted message: the request is a local, and its address is good only
    // until this function returns.
    WindowProc(WM_REQUEST_DONE, 1, reinterpret_cast<LPARAM>(&request));
}

void CIndexPage::DisplaySelectedRow() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Nothing is selected until the user picks a row, so the display button may well be pressed
    // without one. Single selection makes the front item the only one.
    if (selected.isEmpty()) {
        return;
    }
    PostGoToPage(selected.front()->data(0, Qt::UserRole).toInt());
}
