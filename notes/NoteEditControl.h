#pragma once

#include <QPlainTextEdit>

// The note pane's edit control: plain text that wraps at the control's
// width, inside margins its owner sets (the formatting rectangle).
class NoteEditControl : public QPlainTextEdit {
public:
    explicit NoteEditControl(QWidget* parent) : QPlainTextEdit(parent) {}

    void SetFormattingMargins(int left, int top, int right, int bottom) {
        setViewportMargins(left, top, right, bottom);
    }
};
