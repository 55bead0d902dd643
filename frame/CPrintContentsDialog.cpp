#include "CPrintContentsDialog.h"

CPrintContentsDialog::CPrintContentsDialog(QWidget* parent) : QDialog(parent) {}

int CPrintContentsDialog::DoModal() {
    return exec();
}
