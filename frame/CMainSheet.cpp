#include "CMainSheet.h"

CMainSheet::CMainSheet(QWidget* parent, int startPage) : QDialog(parent), startPage_(startPage) {}

int CMainSheet::DoModal() {
    return exec();
}
