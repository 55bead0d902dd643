#pragma once

#include "CSheetPage.h"

// The fifth page of the book sheet: a list for the book's details. Nothing
// fills it yet; a request that names the page as its window passes to it
// and is released.
class CBookInfoPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CBookInfoPage(QWidget* parent = nullptr);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
