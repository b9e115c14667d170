#pragma once

#include <QRectF>

class QPainter;

namespace quenvar::ui {

struct TReportElement;

// The report's bar chart, painted into its framed box (pixels at 96 dpi): the title bold and
// centred on top, the value axis titled at the left with a silver grid, one coloured bar per
// value with the value above it and its label below, on a light grey back wall.
class TReportChart {
public:
    static void Paint(QPainter& painter, const TReportElement& chart, const QRectF& box);

    // The step of the value axis for values up to maximum: 1, 2 or 5 times a power of ten,
    // giving at most five grid lines.
    static double AxisStep(double maximum);
};

}  // namespace quenvar::ui
