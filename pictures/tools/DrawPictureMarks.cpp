// Draws the picture windows' note markers and hand cursors into res/: a
// note with a paper clip (yellow: note kept, magenta: note open in the note
// pane) at 32 and 16 pixels, and a pointing hand (white over a picture,
// yellow over a live marker) whose fingertip is the cursor's hot spot (5, 1).
// Run: ulk_draw_picture_marks RES_FOLDER

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor kOutline(0x1b, 0x2f, 0x48); // the application icon's ink
const QColor kLines(0x7a, 0x8e, 0xa8);
const QColor kClip(0xd0, 0x20, 0x20);

// Drawn on a 32-unit grid; the 16-pixel icon is the same drawing halved.
QImage Note(int size, const QColor& paper) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    // The sheet with its lower right corner folded up.
    QPainterPath sheet;
    sheet.moveTo(4.5, 5.5);
    sheet.lineTo(27.5, 5.5);
    sheet.lineTo(27.5, 22.5);
    sheet.lineTo(21.5, 29.5);
    sheet.lineTo(4.5, 29.5);
    sheet.closeSubpath();
    painter.setPen(QPen(kOutline, size >= 32 ? 1.2 : 2.0));
    painter.setBrush(paper);
    painter.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(27.5, 22.5);
    fold.lineTo(21.5, 22.5);
    fold.lineTo(21.5, 29.5);
    painter.setBrush(paper.darker(125));
    painter.drawPath(fold);

    if (size >= 32) {
        painter.setPen(QPen(kLines, 1.2));
        for (double y : {12.5, 16.5, 20.5})
            painter.drawLine(QPointF(8, y), QPointF(24, y));
        painter.drawLine(QPointF(8, 24.5), QPointF(18, 24.5));
    }

    // The paper clip over the top edge, its loops open to the bottom.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kClip, size >= 32 ? 2.0 : 3.0, Qt::SolidLine, Qt::RoundCap));
    QPainterPath clip;
    clip.moveTo(11, 13);
    clip.lineTo(11, 4);
    clip.arcTo(11, 1, 6, 6, 180, -180);
    clip.lineTo(17, 15);
    clip.arcTo(12.5, 12.5, 4.5, 4.5, 0, -180);
    clip.lineTo(12.5, 7);
    painter.drawPath(clip);
    return image;
}

// A hand pointing up with its index finger; the tip is at (5, 1).
QImage Hand(const QColor& skin) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.moveTo(3.5, 14);
    hand.lineTo(3.5, 3.5);
    hand.arcTo(3.5, 1, 4, 4, 180, -180);
    hand.lineTo(7.5, 11);
    hand.arcTo(7.5, 9, 4, 4, 180, -180);
    hand.lineTo(11.5, 12);
    hand.arcTo(11.5, 10, 4, 4, 180, -180);
    hand.lineTo(15.5, 13);
    hand.arcTo(15.5, 11, 4, 4, 180, -180);
    hand.lineTo(19.5, 21);
    hand.quadTo(19.5, 27, 14.5, 28.5);
    hand.lineTo(8.5, 28.5);
    hand.quadTo(5, 27, 3, 22);
    hand.lineTo(0.5, 16.5);
    hand.quadTo(0.5, 13.5, 3.5, 15.5);
    hand.closeSubpath();
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(skin);
    painter.drawPath(hand);
    painter.setPen(QPen(Qt::black, 0.8));
    for (double x : {7.5, 11.5, 15.5})
        painter.drawLine(QPointF(x, 13), QPointF(x, 17));
    return image;
}

bool Save(const QImage& image, const QString& path) {
    if (image.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    const QColor yellow(0xff, 0xe8, 0x4a);
    const QColor magenta(0xe8, 0x4a, 0xd8);
    bool saved = Save(Note(32, yellow), res.filePath(QStringLiteral("icons/note-32.png")));
    saved &= Save(Note(32, magenta), res.filePath(QStringLiteral("icons/note-open-32.png")));
    saved &= Save(Note(16, yellow), res.filePath(QStringLiteral("icons/note-16.png")));
    saved &= Save(Note(16, magenta), res.filePath(QStringLiteral("icons/note-open-16.png")));
    saved &= Save(Hand(Qt::white), res.filePath(QStringLiteral("cursors/picture-hand.png")));
    saved &=
        Save(Hand(QColor(0xff, 0xe0, 0x30)), res.filePath(QStringLiteral("cursors/note-hand.png")));
    return saved ? 0 : 1;
}
