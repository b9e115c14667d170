#pragma once

#include <QPolygon>
#include <QRect>
#include <vector>

class QPainter;

namespace quenvar::ui {

// The miniature chart of one band: a red area over the last 200 values, the newest at the left
// edge and one slot per value, so the picture scrolls right as values come in. The vertical range
// runs from -0.5 to the largest value rounded down to a multiple of 10, plus 9.5: an idle server
// shows a thin red line at the bottom, and the scale changes only in steps of ten.
class DropZoneChart {
public:
    static constexpr int kSlots = 200;

    // The top of the vertical range for a largest value of max.
    static double RangeTop(double max);

    // Draws values (newest first; those past kSlots are ignored) into area.
    void Paint(QPainter& painter, const QRect& area, const std::vector<double>& values);

private:
    QPolygon outline_;  // reused from band to band and paint to paint
};

}  // namespace quenvar::ui
