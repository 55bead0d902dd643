#pragma once

#include "CSheetPage.h"

class IndexListFill;
class QLineEdit;
class QTreeWidget;

// The third page of the book sheet: looks words up in the book's index and
// lists the rows found, sorted by word, beside the sample rows the page
// opens with. Display or a double click sends the main window to the page
// of the selected row. A long reply goes into the list in pieces, and one
// beyond kIndexReplyLimits is cut there, which the user is told.
class CIndexPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CIndexPage(QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    // True while rows of a reply are still going into the list.
    bool Filling() const;

    void LookUpIndexWord();
    void DisplaySelectedRow();

    // WM_REQUEST_DONE, which the lookup hands its finished request to:
    // wParam 1 adds the reply's rows (in a box, the user is told of a reply
    // cut at its limits). Releases nothing; the caller keeps the request.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnInitDialog() override;

private:
    QLineEdit* edit_;
    QTreeWidget* list_;
    IndexListFill* fill_;
};
