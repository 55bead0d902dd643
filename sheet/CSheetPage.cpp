#include "CSheetPage.h"

#include "net/ServerRequest.h"

#include <QShowEvent>

CSheetPage::CSheetPage(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption), units_(DialogUnits::DialogFont(8)) {
    setFont(DialogUnits::DialogFont(8));
    // At least the template's size; the sheet may make a page wider when its
    // five tabs need the room, and the controls keep their places.
    setMinimumSize(units_.ToPixels(QSize(154, 95)));
}

LRESULT CSheetPage::WindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

void CSheetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
}

LRESULT ReleaseFinishedRequest(WPARAM, LPARAM request) {
    // A failed request was delivered no reply; deleting the record frees
    // whatever reply it does hold, so both cases are one call. A message
    // without a record releases nothing.
    if (request != 0) {
        ReleaseServerRequest(reinterpret_cast<ServerRequest*>(request));
    }
    return 0;
}
