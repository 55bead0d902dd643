#include "CPictureView.h"

CPictureView::CPictureView(QWidget* parent) : QAbstractScrollArea(parent) {}

CPictureView::~CPictureView() {
    ReleaseHandle();
}

void CPictureView::OnUpdate(DocumentView*, long, std::intptr_t) {}

LRESULT CPictureView::WindowProc(UINT, WPARAM, LPARAM) {
    // The strip holds no pictures yet: WM_SELECT_PICTURE finds none.
    return 0;
}
