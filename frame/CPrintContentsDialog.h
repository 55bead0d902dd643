#pragma once

#include <QDialog>

class QKeyEvent;

// Print Contents Setup: what to print of the contents. It starts cleared
// every time, and nothing reads what was chosen: nothing in the reader prints.
// There are no push buttons; Enter, Escape or the close box end it.
class CPrintContentsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CPrintContentsDialog(QWidget* parent);

    int DoModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
