#pragma once

#include "CSheetPage.h"
#include "ContentsTree.h"

class QTreeWidget;

// The first page of the book sheet: the contents of the current book as a
// tree. It asks the library for them when first shown (or builds the tree
// from the contents cache); a double click sends the main window to the
// entry's page and leaves the sheet open. A long contents goes into the tree
// in pieces, and one beyond kContentsReplyLimits is cut there, which its
// last row says.
class CContentsPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CContentsPage(QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    // True while entries are still going into the tree.
    bool Filling() const;

protected:
    void OnInitDialog() override;

private:
    void GoToSelectedEntry();

    QTreeWidget* tree_;
    ContentsTreeFill* fill_;
};
