#pragma once

#include "platform/DocumentView.h"
#include "platform/MessageWindow.h"

#include <QAbstractScrollArea>

// The picture strip on the right: the pictures of the current page as a
// column of thumbnails.
class CPictureView : public QAbstractScrollArea, public MessageWindow, public DocumentView {
    Q_OBJECT

public:
    explicit CPictureView(QWidget* parent = nullptr);
    ~CPictureView() override;

    void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
