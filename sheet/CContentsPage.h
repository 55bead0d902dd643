#pragma once

#include "CSheetPage.h"
#include "ContentsTree.h"

class QTreeWidget;

// The first page of the book sheet: the contents of the current book as a
// tree. It asks the library for them when first shown (or builds the tree
// from the contents cache); a double click sends the main window to the
// entry's page and leaves the sheet open.
class CContentsPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CContentsPage(QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }

protected:
    void OnInitDialog() override;

private:
    void GoToSelectedEntry();

    QTreeWidget* tree_;
    ContentsImages images_;
};
