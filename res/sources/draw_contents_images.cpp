// Draws the four 16 x 16 images of the contents tree in the colours of the
// application icon (navy cover, cream paper, grey text lines): an open book
// for top-level entries and three pages with a coloured band.
// Usage: draw_contents_images OUTPUT_FOLDER

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

const QColor kNavy(0x2b, 0x4f, 0x7a);
const QColor kOutline(0x1b, 0x2f, 0x48);
const QColor kPaper(0xfd, 0xfb, 0xf2);
const QColor kTextLine(0x7a, 0x8e, 0xa8);

QImage Blank() {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before painting; transparency lets
    // the tree's background show around the drawing.
    image.fill(Qt::transparent);
    return image;
}

// Leaves the painter with the grey pen set, so a caller must choose its pen again before drawing
// another shape.
void TextLine(QPainter& painter, qreal x1, qreal y1, qreal x2, qreal y2) {
    painter.setPen(QPen(kTextLine, 0.9));
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

QImage OpenBook() {
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cover shows below the pages, as on the application icon.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kNavy);
    // The cover reaches down to y = 14.5 while the pages end at 13.5 or above, which leaves a navy
    // edge below them. It has to be painted first.
    painter.drawRoundedRect(QRectF(0.5, 3.5, 15, 11), 1.5, 1.5);
    painter.setPen(QPen(kOutline, 0.8));
    painter.setBrush(kPaper);
    QPainterPath left;
    left.moveTo(1.5, 3.5);
    left.quadTo(4.5, 1.8, 7.6, 3.5);
    left.lineTo(7.6, 13.5);
    left.quadTo(4.5, 11.8, 1.5, 13.5);
    left.closeSubpath();
    painter.drawPath(left);
    // Mirrors the left page about x = 8: 1.5 becomes 14.5 and 7.6 becomes 8.4. The gap between 7.6
    // and 8.4 lets the cover show as the spine. A change to one page needs the same change in the
    // other.
    QPainterPath right;
    right.moveTo(14.5, 3.5);
    right.quadTo(11.5, 1.8, 8.4, 3.5);
    right.lineTo(8.4, 13.5);
    right.quadTo(11.5, 11.8, 14.5, 13.5);
    right.closeSubpath();
    painter.drawPath(right);
    // Each line rises half a pixel towards the spine, for example from 5.8 to 5.3, on both pages.
    for (qreal y : {5.8, 7.8, 9.8}) {
        TextLine(painter, 2.8, y, 6.5, y - 0.5);
        TextLine(painter, 9.5, y - 0.5, 13.2, y);
    }
    return image;
}

QImage PageWithBand(const QColor& band) {
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(10.5, 0.5);
    sheet.lineTo(13.5, 3.5);
    sheet.lineTo(13.5, 15.5);
    sheet.lineTo(2.5, 15.5);
    sheet.closeSubpath();
    painter.setPen(QPen(kOutline, 0.9));
    painter.setBrush(kPaper);
    painter.drawPath(sheet);
    painter.setBrush(Qt::NoBrush);
    // Draws the folded corner; its ends meet the sheet's slanted edge at (10.5, 0.5) and (13.5,
    // 3.5).
    painter.drawPolyline(QPolygonF({QPointF(10.5, 0.5), QPointF(10.5, 3.5), QPointF(13.5, 3.5)}));
    // Ends at 9.0, not 11.8 like the other lines, to stay left of the fold.
    TextLine(painter, 4.2, 4.0, 9.0, 4.0);
    TextLine(painter, 4.2, 6.0, 11.8, 6.0);
    // Without this the band would be outlined with the grey pen left by TextLine. It fills y = 8
    // to 11, between the text lines at 6 and 13.
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRect(QRectF(4.0, 8.0, 8.0, 3.0));
    TextLine(painter, 4.2, 13.0, 11.8, 13.0);
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    // Qt has already removed the options it recognises from argc, so just the program name and the
    // folder should remain.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_contents_images OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        const char* file;
        QImage image;
    } images[] = {
        {"contents-book.png", OpenBook()},
        {"contents-page-yellow.png", PageWithBand(QColor(0xff, 0xe8, 0x4a))},
        {"contents-page-cyan.png", PageWithBand(QColor(0x4a, 0xd4, 0xf0))},
        {"contents-page-green.png", PageWithBand(QColor(0x6c, 0xcf, 0x5a))},
    };
    for (const auto& [file, image] : images) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(file);
        // The folder must already exist, as saving does not create it. The first failure ends the
        // run with code 1, and images written before it stay on disk.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
