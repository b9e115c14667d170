#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include "view/report/ReportPage.h"

class QPainter;

namespace quenvar::ui {

// Text of the report, measured and painted alike on every device: sizes are pixels at 96 dpi
// (the layout's unit, kPixelsPerMm to a millimetre), fonts unhinted with design metrics, so a
// line breaks at the same word on the screen, in a PDF and on paper.
class TReportText {
public:
    static constexpr double kPixelsPerMm = 96.0 / 25.4;

    static QFont Font(const TReportTextStyle& style);

    // Height in pixels of text laid out in width pixels (one line unless style.wrap).
    static double Height(const QString& text, const TReportTextStyle& style, double width);

    // How many characters of text fill whole lines no taller than height pixels together
    // (at least the first line's, so that every piece makes progress).
    static int FittingLength(const QString& text, const TReportTextStyle& style, double width,
                             double height);

    // Paints text into rect (pixels), aligned as style says and clipped to rect.
    static void Paint(QPainter& painter, const QString& text, const TReportTextStyle& style,
                      const QRectF& rect);
};

}  // namespace quenvar::ui
