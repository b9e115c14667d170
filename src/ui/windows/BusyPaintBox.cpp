/*
 * A fixed square widget that draws the BusyFrames image at its stored frame number. ShowFrame
 * stores a new number and schedules a repaint only when it changes, and the destructor unregisters
 * the box from the shared animation.
 */
#include "ui/windows/BusyPaintBox.h"

#include <QCoreApplication>
#include <QPainter>

#include "ui/windows/BusyFrames.h"
#include "ui/windows/InProgressAnimation.h"

namespace quenvar::ui {

BusyPaintBox::BusyPaintBox(QWidget* parent, int side) : QWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

BusyPaintBox::~BusyPaintBox() {
    // The unregistering is skipped once no application object exists, such as during shutdown.
    if (QCoreApplication::instance())
        TInProgressAnimation::Instance().RemovePaintBox(this);
}

void BusyPaintBox::ShowFrame(int frame) {
    if (frame == frame_)
        return;
    frame_ = frame;
    update();
}

void BusyPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BusyFrames::Paint(painter, QRectF(rect()), frame_);
}

}  // namespace quenvar::ui
