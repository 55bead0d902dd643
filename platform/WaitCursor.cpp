/*
 * Pushes an override cursor on construction and pops it on destruction; without a GUI application
 * neither happens.
 */
#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor() {
    if (qGuiApp != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

WaitCursor::~WaitCursor() {
    if (qGuiApp != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}
