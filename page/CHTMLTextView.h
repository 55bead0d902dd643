#pragma once

#include "CHTMLView.h"
#include "platform/DocumentView.h"
#include "platform/MessageWindow.h"

// The page pane of the main window: the page view with the server side
// (downloads of the page text and its highlights, the highlight upload,
// links that navigate).
class CHTMLTextView : public CHTMLView, public MessageWindow, public DocumentView {
    Q_OBJECT

public:
    explicit CHTMLTextView(QWidget* parent = nullptr,
                           std::unique_ptr<TextMeasurer> measurer = nullptr);
    ~CHTMLTextView() override;

    void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
