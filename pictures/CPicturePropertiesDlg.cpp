/*
 * Lays out a fixed dialog of read-only boxes in dialog units and fills them from string members.
 * The constructor names each box after its control id, and Box finds it again by that name. A
 * caller sets the members, calls DoDataExchange and then DoModal.
 */
#include "CPicturePropertiesDlg.h"

#include "platform/DialogUnits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

CPicturePropertiesDlg::CPicturePropertiesDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pictureProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    // Set before any conversion, because the dialog units here and in the helpers are made from
    // this font.
    setFont(DialogUnits::DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(254, 103)));

    const auto group = [this, &units](const QString& title, const QRect& rect) {
        // The group boxes are siblings of the edit boxes, not their parents: all positions count
        // from the dialog's corner, and the boxes, made later, lie on top.
        auto* box = new QGroupBox(title, this);
        box->setGeometry(units.ToPixels(rect));
    };
    group(QStringLiteral("Thumbnail"), QRect(7, 27, 117, 69));
    group(QStringLiteral("Large version"), QRect(130, 27, 117, 69));

    AddLabel(QStringLiteral("File type:"), QPoint(11, 10));
    AddBox(IDC_FILE_TYPE, QRect(48, 8, 199, 14));
    const int rows[] = {41, 58, 75};
    const QString labels[] = {QStringLiteral("Width:"), QStringLiteral("Height:"),
                              QStringLiteral("Size:")};
    const int thumbnailIds[] = {IDC_THUMBNAIL_WIDTH, IDC_THUMBNAIL_HEIGHT, IDC_THUMBNAIL_SIZE};
    const int largeIds[] = {IDC_LARGE_WIDTH, IDC_LARGE_HEIGHT, IDC_LARGE_SIZE};
    for (int row = 0; row < 3; ++row) {
        // Labels sit 2 units below the top of their box to line up with its text: the first row
        // has boxes at 41 and labels at 43. The right column repeats the left one 123 units
        // further on.
        AddLabel(labels[row], QPoint(17, rows[row] + 2));
        AddBox(thumbnailIds[row], QRect(51, rows[row], 61, 14));
        AddLabel(labels[row], QPoint(140, rows[row] + 2));
        AddBox(largeIds[row], QRect(174, rows[row], 61, 14));
    }
}

QLineEdit* CPicturePropertiesDlg::AddBox(int controlId, const QRect& dialogUnits) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::number(controlId));
    box->setReadOnly(true);
    box->setGeometry(DialogUnits(font()).ToPixels(dialogUnits));
    return box;
}

void CPicturePropertiesDlg::AddLabel(const QString& text, const QPoint& dialogUnits) {
    auto* label = new QLabel(text, this);
    label->move(DialogUnits(font()).ToPixels(dialogUnits));
    label->adjustSize();
}

QLineEdit* CPicturePropertiesDlg::Box(int controlId) const {
    // Searches direct children only, so a box moved into a group box would no longer be found.
    return findChild<QLineEdit*>(QString::number(controlId), Qt::FindDirectChildrenOnly);
}

void CPicturePropertiesDlg::DoDataExchange() {
    const std::pair<int, const QString*> boxes[] = {
        {IDC_FILE_TYPE, &fileType},
        {IDC_THUMBNAIL_WIDTH, &thumbnailWidth},
        {IDC_THUMBNAIL_HEIGHT, &thumbnailHeight},
        {IDC_THUMBNAIL_SIZE, &thumbnailSize},
        {IDC_LARGE_WIDTH, &largeWidth},
        {IDC_LARGE_HEIGHT, &largeHeight},
        {IDC_LARGE_SIZE, &largeSize},
    };
    // Box is not checked for null here, so each id in the list needs a box made by the
    // constructor.
    for (const auto& [id, text] : boxes)
        Box(id)->setText(*text);
}

int CPicturePropertiesDlg::DoModal() {
    // Does not fill the boxes itself; members changed after DoDataExchange do not show.
    return exec();
}
