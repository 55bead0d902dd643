#pragma once

#include "platform/DialogUnits.h"
#include "platform/MessageWindow.h"

#include <QString>
#include <QWidget>

class QShowEvent;

// Base of the book sheet's pages: a page of the sheet's template size (154 x
// 95 dialog units, 8-point dialog font) whose controls sit at their template
// positions. OnInitDialog runs once, when the page is first shown in its
// sheet, as property pages were initialised only when first selected.
class CSheetPage : public QWidget, public MessageWindow {
    Q_OBJECT

public:
    const QString& Caption() const { return caption_; }

    // Numbered messages; a page that handles none answers 0.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CSheetPage(const QString& caption, QWidget* parent);

    virtual void OnInitDialog() {}

    // Places a control at its template rectangle (dialog units) and returns it.
    template <typename Control> Control* Place(Control* control, QRect dialogUnits) {
        control->setGeometry(units_.ToPixels(dialogUnits));
        return control;
    }
    const DialogUnits& Units() const { return units_; }

    void showEvent(QShowEvent* event) override;

private:
    QString caption_;
    DialogUnits units_;
    bool initialised_ = false;
};

// The WM_REQUEST_DONE handling of pages that make no request of their own: a
// request that names such a page as its window passes to it, so the page
// releases the record and the reply it was delivered. Returns 0.
LRESULT ReleaseFinishedRequest(WPARAM succeeded, LPARAM request);
