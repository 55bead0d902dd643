#pragma once

#include <QDialog>

// The modal book sheet with its five pages as tabs: contents, find, index,
// author and book information.
class CMainSheet : public QDialog {
    Q_OBJECT

public:
    // startPage: the tab it opens on, 0 contents ... 4 book information.
    CMainSheet(QWidget* parent, int startPage);

    int DoModal();

private:
    int startPage_;
};
