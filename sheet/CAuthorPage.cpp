/*
 * Builds the page's read-only fields and handles one message: a finished request goes to
 * ReleaseFinishedRequest, which frees it, so the sender must not use it afterwards.
 */
#include "CAuthorPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

CAuthorPage::CAuthorPage(QWidget* parent) : CSheetPage(QStringLiteral("Author"), parent) {
    Place(new QLabel(QStringLiteral("Name/s:"), this), QRect(3, 6, 29, 8));
    Place(new QLabel(QStringLiteral("Email:"), this), QRect(3, 39, 20, 8));
    auto* email = Place(new QLineEdit(this), QRect(38, 36, 113, 14));
    email->setObjectName(QStringLiteral("authorEmail"));
    email->setReadOnly(true);
    auto* names = Place(new QListWidget(this), QRect(38, 6, 113, 26));
    names->setObjectName(QStringLiteral("authorNames"));
    // The list sorts its rows itself, so names won't keep the order they are added in.
    names->setSortingEnabled(true);
    QWidget::setTabOrder(email, names);
}

LRESULT CAuthorPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_REQUEST_DONE ? ReleaseFinishedRequest(wParam, lParam) : 0;
}
