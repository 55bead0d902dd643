/*
 * Builds one empty list, and frees a finished request that reaches its WindowProc.
 */
#include "CBookInfoPage.h"

#include <QTreeWidget>

CBookInfoPage::CBookInfoPage(QWidget* parent) : CSheetPage(QStringLiteral("Book Info"), parent) {
    auto* list = Place(new QTreeWidget(this), QRect(3, 3, 148, 89));
    list->setObjectName(QStringLiteral("bookInfoList"));
    // QTreeWidget starts with one column; this list has none until columns are set.
    list->setColumnCount(0);
    list->setRootIsDecorated(false);
    list->setFrameShadow(QFrame::Sunken);
}

LRESULT CBookInfoPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_REQUEST_DONE ? ReleaseFinishedRequest(wParam, lParam) : 0;
}
