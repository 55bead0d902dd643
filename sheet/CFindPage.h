#pragma once

#include "CSheetPage.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The second page of the book sheet: finds the next page of the current book
// that holds a text and sends the main window there. Next and Previous send
// the same request; the options are read as they stand at the press.
class CFindPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CFindPage(QWidget* parent = nullptr);

    // The range code: the position of the checked button in the group, in
    // template order (Entire book, Curr. Page, Notes, Curr. Chapter); -1
    // when none is checked.
    int Range() const;

    void SendFindRequest();

private:
    QLineEdit* edit_;
    QCheckBox* matchWholeWord_;
    QCheckBox* matchCase_;
    std::array<QRadioButton*, 4> rangeButtons_;
};
