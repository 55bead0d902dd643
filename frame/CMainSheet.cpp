#include "CMainSheet.h"

#include "platform/DialogUnits.h"
#include "sheet/CAuthorPage.h"
#include "sheet/CBookInfoPage.h"
#include "sheet/CContentsPage.h"
#include "sheet/CFindPage.h"
#include "sheet/CIndexPage.h"
#include "sheet/SheetPlacement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

CMainSheet::CMainSheet(QWidget* parent, int startPage) : QDialog(parent) {
    setFont(DialogUnits::DialogFont(8));
    setWindowTitle(QString());
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("sheetTabs"));
    // All five tabs in sight: the sheet grows to hold them rather than
    // hiding some behind scroll arrows.
    tabs_->setUsesScrollButtons(false);
    const std::array<CSheetPage*, 5> pages = {new CContentsPage(), new CFindPage(),
                                              new CIndexPage(), new CAuthorPage(),
                                              new CBookInfoPage()};
    for (CSheetPage* page : pages) {
        tabs_->addTab(page, page->Caption());
    }
    tabs_->setCurrentIndex(startPage >= 0 && startPage < tabs_->count() ? startPage : 0);

    // Nothing in the pages waits to be applied, so OK and Cancel both just
    // close the sheet. Neither is a default button: Enter belongs to the
    // page (Next on Find, Find on Index).
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {ok, cancel}) {
        button->setAutoDefault(false);
    }
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CMainSheet::DoModal() {
    return exec();
}

void CMainSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) {
        return;
    }
    placed_ = true;
    // By now the platform has placed the sheet; lift it a little so it
    // covers less of the page it was opened from.
    const QPoint placed = pos();
    const int top = RaisedSheetTop(placed.y());
    if (top != placed.y()) {
        move(placed.x(), top);
        update();
    }
}
