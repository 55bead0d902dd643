#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The modal Properties dialog of a picture: its file type and the width,
// height and byte size of its thumbnail and of its large version, in
// read-only boxes. Closed with the close box or Escape.
class CPicturePropertiesDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 152;
    enum ControlId : int {
        IDC_FILE_TYPE = 1042,
        IDC_THUMBNAIL_WIDTH = 1043,
        IDC_THUMBNAIL_HEIGHT = 1044,
        IDC_THUMBNAIL_SIZE = 1040,
        IDC_LARGE_WIDTH = 1046,
        IDC_LARGE_HEIGHT = 1047,
        IDC_LARGE_SIZE = 1041,
    };

    explicit CPicturePropertiesDlg(QWidget* parent = nullptr);

    // Puts the members into their boxes.
    void DoDataExchange();
    int DoModal();
    // The box of a control id; null for another id.
    QLineEdit* Box(int controlId) const;

    QString fileType;
    QString thumbnailWidth;
    QString thumbnailHeight;
    QString thumbnailSize;
    QString largeWidth;
    QString largeHeight;
    QString largeSize;

private:
    QLineEdit* AddBox(int controlId, const QRect& dialogUnits);
    void AddLabel(const QString& text, const QPoint& dialogUnits);
};
