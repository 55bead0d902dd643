#include "CNoteView.h"

CNoteView::CNoteView(QWidget* parent) : QWidget(parent) {}

CNoteView::~CNoteView() {
    ReleaseHandle();
}

void CNoteView::OnUpdate(DocumentView*, long, std::intptr_t) {}

LRESULT CNoteView::WindowProc(UINT message, WPARAM, LPARAM) {
    // No note is open yet: nothing to show and nothing that could be lost.
    return message == WM_SAVE_CHANGES ? 1 : 0;
}
