#pragma once

#include "CSheetPage.h"

// The fourth page of the book sheet: the author's names and e-mail address.
// Nothing fills its controls yet; a request that names the page as its
// window passes to it and is released.
class CAuthorPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CAuthorPage(QWidget* parent = nullptr);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
