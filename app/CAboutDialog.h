#pragma once

#include <QDialog>

// Dialog 100: the program's icon and version. No buttons: Enter, Escape or
// the close box end it.
class CAboutDialog : public QDialog {
public:
    explicit CAboutDialog(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
