#pragma once

#include <QObject>
#include <QTimer>

// The filling of a list that may be too long to make in one go on the
// user-interface thread. The first piece is made at once, so a short fill is
// complete as soon as it starts; the rest are made one per turn of the event
// loop, so the window keeps answering between them however long the fill.
class PiecewiseFill : public QObject {
    Q_OBJECT

public:
    // True while pieces are left to make.
    bool Filling() const { return timer_.isActive(); }

    // Makes every piece that is left now, for a caller that needs the whole
    // list at once.
    void FinishNow();

protected:
    explicit PiecewiseFill(QObject* parent);

    // Makes the next piece; false once nothing is left to make.
    virtual bool MakePiece() = 0;

    // For a fill that was given work: makes a piece now unless pieces are
    // already waiting their turn, then leaves the rest to the event loop.
    void Fill();

private:
    void MakeScheduledPiece();

    QTimer timer_;
};
