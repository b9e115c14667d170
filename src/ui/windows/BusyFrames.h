#pragma once

#include <QPixmap>

class QPainter;
class QRectF;

namespace quenvar::ui {

// The busy animation: one drawing (a ring with a fading arc) turned a little further in each of
// its 26 frames. Painted as vectors, so it is sharp at every scale.
class BusyFrames {
public:
    static constexpr int kCount = 26;
    static constexpr int kStepMilliseconds = 100;

    // Paints frame (0 to kCount - 1) into box.
    static void Paint(QPainter& painter, const QRectF& box, int frame);

    // The frame as a pixmap of size x size device-independent pixels at the given pixel ratio.
    static QPixmap Frame(int frame, int size, qreal devicePixelRatio = 1.0);
};

}  // namespace quenvar::ui
