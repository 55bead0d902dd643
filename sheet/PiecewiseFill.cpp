#include "PiecewiseFill.h"

PiecewiseFill::PiecewiseFill(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &PiecewiseFill::MakeScheduledPiece);
}

void PiecewiseFill::FinishNow() {
    timer_.stop();
    while (MakePiece()) {
    }
}

void PiecewiseFill::Fill() {
    // Work added while pieces wait joins them, in order, rather than jumping
    // ahead of them.
    if (!timer_.isActive()) {
        MakeScheduledPiece();
    }
}

void PiecewiseFill::MakeScheduledPiece() {
    if (MakePiece()) {
        timer_.start();
    }
}
