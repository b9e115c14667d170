/*
 * Paints the report's bar chart element into its box: a centred bold title, then a 146 x 24.5 mm
 * framed area holding a rotated axis title, a grey plot with labelled grid lines, and one coloured
 * bar per value. The bar's value sits above it and its label below. AxisStep picks the grid step,
 * and Paint derives the axis top from that step, so grid lines and bar heights share one scale
 * through yOf. Millimetre lengths become painting units through kMm, and all numbers go through
 * TReportDocument::ValueText.
 */
#include "view/report/ReportChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "view/report/ReportDocument.h"
#include "view/report/ReportPage.h"
#include "view/report/ReportText.h"

namespace quenvar::ui {

namespace {

// Millimetres to painting units; every mm length below is multiplied by it.
constexpr double kMm = TReportText::kPixelsPerMm;

// Fill colours by bar index; bars past the eleventh start the cycle again through the modulo in
// Paint.
const QColor kBarColours[] = {
    QColor(79, 129, 189), QColor(192, 80, 77),  QColor(155, 187, 89),  QColor(128, 100, 162),
    QColor(75, 172, 198), QColor(247, 150, 70), QColor(44, 77, 117),   QColor(119, 44, 42),
    QColor(95, 117, 48),  QColor(77, 59, 98),   QColor(160, 160, 160),
};

TReportTextStyle Style(double pixelSize, bool bold, Qt::Alignment alignment) {
    TReportTextStyle style;
    style.pixelSize = pixelSize;
    style.bold = bold;
    style.alignment = alignment;
    return style;
}

QString AxisText(double value) {
    return TReportDocument::ValueText(value);
}

}  // namespace

// Aims at about four steps of 1, 2 or 5 times a power of ten. For maximum 37, rough is 9.25 and
// power is 1, and the first factor reaching 9.25 is 10, so the step is 10. For maximum 100, rough
// is 25 and power is 10, giving step 50. Zero or negative maxima return 1, which also keeps log10
// away from zero.
double TReportChart::AxisStep(double maximum) {
    if (maximum <= 0)
        return 1;
    const double rough = maximum / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

void TReportChart::Paint(QPainter& painter, const TReportElement& chart, const QRectF& box) {
    // The chart of 146 x 24.5 mm sits in the box under its title.
    const QRectF titleRect(box.left(), box.top() + 0.5 * kMm, box.width(), 4.5 * kMm);
    TReportText::Paint(painter, chart.chartTitle, Style(11, true, Qt::AlignCenter), titleRect);
    const QRectF area(box.left() + (box.width() - 146 * kMm) / 2, box.top() + 5.5 * kMm, 146 * kMm,
                      24.5 * kMm);
    painter.setPen(QPen(Qt::gray, 0.25 * kMm));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);

    const TReportTextStyle small = Style(8, false, Qt::AlignRight | Qt::AlignVCenter);
    // One line of the small text, used for the room above the tallest bar, under the bars for
    // their labels, and around each grid label.
    const double labelHeight = TReportText::Height(QStringLiteral("0"), small, 1000);
    // Axis title (rotated) and value labels at the left, bar labels under the wall.
    const QRectF plot(area.left() + 4 * kMm + 9 * kMm, area.top() + labelHeight * 1.2,
                      area.width() - 13 * kMm - 2 * kMm,
                      area.height() - labelHeight * 1.2 - labelHeight - 1.5 * kMm);

    // The axis title is drawn in a turned system: after the move to the area's bottom left and the
    // -90 degree turn, x runs upward, so a rect as wide as the area's height spans its whole left
    // edge. save and restore give the rest of Paint its plain transform back.
    painter.save();
    painter.translate(area.left() + 0.5 * kMm, area.bottom());
    painter.rotate(-90);
    TReportText::Paint(painter, chart.axisTitle, Style(9, false, Qt::AlignCenter),
                       QRectF(0, 0, area.height(), 4 * kMm));
    painter.restore();

    painter.fillRect(plot, QColor(225, 225, 225));
    double maximum = 0;
    for (double value : chart.barValues)
        maximum = std::max(maximum, value);
    // Example: maximum 37 gives step 10 and top = max(10, ceil(42.55 / 10) * 10) = 50, so the
    // tallest bar reaches 74% of the plot and grid lines run 0, 10 ... 50. The max with step keeps
    // top above zero when every value is 0.
    const double step = AxisStep(maximum);
    // Room above the tallest bar for its value.
    const double top = std::max(step, std::ceil(maximum * 1.15 / step) * step);
    auto yOf = [&](double value) { return plot.bottom() - value / top * plot.height(); };

    painter.setPen(QPen(QColor(192, 192, 192), 0.15 * kMm));
    // The half-step slack keeps the top line when repeated additions land slightly above top.
    for (double value = 0; value <= top + step / 2; value += step) {
        const double y = yOf(value);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        TReportText::Paint(
            painter, AxisText(value), small,
            QRectF(plot.left() - 9 * kMm, y - labelHeight / 2, 8 * kMm, labelHeight));
    }
    painter.setPen(QPen(Qt::gray, 0.15 * kMm));
    painter.drawLine(plot.topLeft(), plot.bottomLeft());

    // With no values the frame, grid and axis are still painted, but no bars.
    const int count = static_cast<int>(chart.barValues.size());
    if (count == 0)
        return;
    // Each bar takes 70% of its slot, centred in it.
    const double slot = plot.width() / count;
    const double barWidth = slot * 0.7;
    const TReportTextStyle centred = Style(8, false, Qt::AlignHCenter | Qt::AlignBottom);
    for (int i = 0; i < count; ++i) {
        const double value = chart.barValues[i];
        const double left = plot.left() + i * slot + (slot - barWidth) / 2;
        const QRectF bar(left, yOf(value), barWidth, plot.bottom() - yOf(value));
        painter.setPen(QPen(QColor(80, 80, 80), 0.1 * kMm));
        painter.setBrush(kBarColours[i % std::size(kBarColours)]);
        painter.drawRect(bar);
        // The value and label rects reach one slot past each side of the bar and are centred on
        // it, so text wider than the bar stays centred over it.
        TReportText::Paint(painter, AxisText(value), centred,
                           QRectF(left - slot, bar.top() - labelHeight - 0.3 * kMm,
                                  barWidth + 2 * slot, labelHeight));
        TReportText::Paint(
            painter, chart.barLabels.value(i), Style(8, false, Qt::AlignHCenter | Qt::AlignTop),
            QRectF(left - slot, plot.bottom() + 0.5 * kMm, barWidth + 2 * slot, labelHeight));
    }
    // The brush is cleared so later painting with this painter is not filled with the last bar's
    // colour.
    painter.setBrush(Qt::NoBrush);
}

}  // namespace quenvar::ui
