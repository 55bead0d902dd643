/*
 * Builds a fixed-size dialog from a table of controls laid out in dialog units, which DialogUnits
 * turns into pixels for the dialog font, so the layout follows that font. The constructor does all
 * the building; DoModal runs the dialog and hands back the exec result, accepted for Enter and
 * rejected for Escape.
 */
#include "CPrintContentsDialog.h"

#include "platform/DialogUnits.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>

CPrintContentsDialog::CPrintContentsDialog(QWidget* parent) : QDialog(parent) {
    const QFont font = DialogUnits::DialogFont(8);
    setFont(font);
    const DialogUnits units(font);
    setWindowTitle(QStringLiteral("Print contents setup..."));
    setFixedSize(units.ToPixels(QSize(223, 55)));

    const struct {
        bool radio;
        const char* text;
        const char* name;
        QRect at;
    } controls[] = {
        {true, "&Entire book", "printEntireBook", QRect(10, 19, 52, 10)},
        {true, "&Notes", "printNotes", QRect(67, 19, 35, 10)},
        {true, "Curr. &Page", "printCurrentPage", QRect(10, 35, 49, 10)},
        {true, "Curr. &Chapter", "printCurrentChapter", QRect(67, 35, 57, 10)},
        {false, "&Only highlighted text", "printOnlyHighlighted", QRect(137, 19, 79, 10)},
        {false, "&Images", "printImages", QRect(137, 35, 39, 10)},
    };
    // Every button is a direct child of the dialog, not of a group box. Qt makes radio buttons
    // with the same parent exclusive, so the four of them form one choice, while the two check
    // boxes switch independently.
    for (const auto& control : controls) {
        const QString text = QString::fromLatin1(control.text);
        QAbstractButton* button = control.radio
                                      ? static_cast<QAbstractButton*>(new QRadioButton(text, this))
                                      : new QCheckBox(text, this);
        button->setObjectName(QLatin1String(control.name));
        button->setGeometry(units.ToPixels(control.at));
    }
    // The group boxes come last in the template and are drawn beneath the
    // buttons they surround.
    auto* range = new QGroupBox(QStringLiteral("Print range"), this);
    range->setGeometry(units.ToPixels(QRect(3, 4, 124, 48)));
    range->lower();
    auto* contents = new QGroupBox(QStringLiteral("Contents"), this);
    contents->setGeometry(units.ToPixels(QRect(132, 4, 88, 48)));
    contents->lower();
}

int CPrintContentsDialog::DoModal() {
    return exec();
}

void CPrintContentsDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Enter by clicking a default push button; with none here, the key has to
    // accept the dialog itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
