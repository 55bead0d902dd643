#include "CHTMLTextView.h"

CHTMLTextView::CHTMLTextView(QWidget* parent, std::unique_ptr<TextMeasurer> measurer)
    : CHTMLView(parent, std::move(measurer)) {}

CHTMLTextView::~CHTMLTextView() {
    ReleaseHandle();
}

void CHTMLTextView::OnUpdate(DocumentView*, long, std::intptr_t) {}

LRESULT CHTMLTextView::WindowProc(UINT message, WPARAM, LPARAM) {
    // Nothing is pending yet, so nothing can be lost.
    return message == WM_SAVE_CHANGES ? 1 : 0;
}
