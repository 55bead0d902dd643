#pragma once

#include <QDialog>

// Print Contents Setup: what to print of the contents; starts cleared.
class CPrintContentsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CPrintContentsDialog(QWidget* parent);

    int DoModal();
};
