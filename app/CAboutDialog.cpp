/*
 * Lays out a fixed-size box in dialog units computed from its own font, and closes it from the
 * keyboard, since it has no button for Enter to press.
 */
#include "CAboutDialog.h"

#include "platform/DialogUnits.h"

#include <QKeyEvent>
#include <QLabel>

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    const QFont font = DialogUnits::DialogFont(8);
    setFont(font);
    const DialogUnits units(font);
    setWindowTitle(QStringLiteral("About ULKReader"));
    setFixedSize(units.ToPixels(QSize(235, 55)));

    auto* icon = new QLabel(this);
    icon->setGeometry(units.ToPixels(QRect(11, 17, 21, 20)));
    icon->setPixmap(QPixmap(QStringLiteral(":/res/icons/ulkreader-32.png")));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* text = new QLabel(QStringLiteral("ULKReader Version 1.0"), this);
    text->setObjectName(QStringLiteral("versionText"));
    text->setGeometry(units.ToPixels(QRect(48, 12, 119, 8)));
}

void CAboutDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Key_Return is the main Enter key and Key_Enter the keypad's; both close the box. Escape
        // goes on to QDialog, which rejects.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
