#pragma once

#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingMainWindow.h"

#include <QCoreApplication>
#include <QtTest/QTest>
#include <string>
#include <vector>

// The texts of the message boxes shown so far, in order.
inline std::vector<std::string> TextsShown(const MessageBoxRecorder& boxes) {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Shown()) {
        texts.push_back(box.text.toStdString());
    }
    return texts;
}

// A user's double click: a click, then the press that the platform reports
// as a double click (an item view answers a double click only on the item
// it saw pressed).
inline void DoubleClick(QWidget* viewport, QPoint at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}
