/*
 * Fills one band with a red polygon built from up to kSlots values. RangeTop picks the scale from
 * the largest shown value. Paint maps each value to a point, closes the shape along the band's
 * bottom, and fills it without antialiasing. outline_ is resized, not rebuilt, for each call.
 */
#include "dropzone/DropZoneChart.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quenvar::ui {

namespace {

const QColor kAreaColor(255, 0, 0);
constexpr double kRangeBottom = -0.5;

}  // namespace

double DropZoneChart::RangeTop(double max) {
    // A max of 23 gives 20 + 9.5 = 29.5, and a max of 0 or less gives 9.5.
    return std::floor(std::max(max, 0.0) / 10.0) * 10.0 + 9.5;
}

void DropZoneChart::Paint(QPainter& painter, const QRect& area, const std::vector<double>& values) {
    const int count = std::min<int>(static_cast<int>(values.size()), kSlots);
    // Nothing is drawn when there are no values or the area is too small.
    if (count == 0 || area.width() < 2 || area.height() < 1)
        return;
    const double top = RangeTop(*std::max_element(values.begin(), values.begin() + count));
    // A 30-px band over the range -0.5 to 29.5 gives 1 px per value.
    const double pixelsPerValue = area.height() / (top - kRangeBottom);
    // Slots are spread over width - 1, so slot 0 sits at the left edge and the last slot at the
    // right: a width of 200 gives 1 px per slot.
    const double slotWidth = static_cast<double>(area.width() - 1) / (kSlots - 1);
    const int baseline = area.bottom() + 1;

    // The values' outline, then the two baseline corners that close the area.
    outline_.resize(count + 2);
    for (int i = 0; i < count; ++i) {
        // Clamping keeps every point inside the band.
        const double value = std::clamp(values[static_cast<size_t>(i)], kRangeBottom, top);
        const int x = area.left() + static_cast<int>(i * slotWidth + 0.5);
        // At 1 px per value, a value of 0 maps to baseline - 1, which is area.bottom(): the thin
        // line of an idle server.
        const int y = baseline - static_cast<int>((value - kRangeBottom) * pixelsPerValue + 0.5);
        outline_[i] = QPoint(x, y);
    }
    // The shape closes down from the oldest shown value and back along the baseline to the left
    // edge.
    outline_[count] = QPoint(outline_[count - 1].x(), baseline);
    outline_[count + 1] = QPoint(area.left(), baseline);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAreaColor);
    painter.drawPolygon(outline_);
    painter.restore();
}

}  // namespace quenvar::ui
