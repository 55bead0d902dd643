#pragma once

#include <QDialog>
#include <array>

class CSheetPage;
class QShowEvent;
class QTabWidget;

// The modal book sheet with its five pages as tabs: contents, find, index,
// author and book information. Each opening makes a fresh sheet with fresh
// pages; a page is initialised when it is first shown.
class CMainSheet : public QDialog {
    Q_OBJECT

public:
    // startPage: the tab it opens on, 0 contents ... 4 book information;
    // any other number opens on the contents.
    CMainSheet(QWidget* parent, int startPage);

    int DoModal();

    QTabWidget* Tabs() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* tabs_;
    bool placed_ = false;
};
