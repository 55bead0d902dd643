#pragma once

#include "platform/DocumentView.h"
#include "platform/MessageWindow.h"

#include <QWidget>

// The note pane below the page: shows, starts, stores and deletes the note
// of one picture.
class CNoteView : public QWidget, public MessageWindow, public DocumentView {
    Q_OBJECT

public:
    explicit CNoteView(QWidget* parent = nullptr);
    ~CNoteView() override;

    void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
