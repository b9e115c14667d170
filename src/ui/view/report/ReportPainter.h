#pragma once

#include <QImage>
#include <QRectF>

#include "view/report/ReportPage.h"

class QPainter;

namespace quenvar::ui {

// Paints prepared pages on any paint device: the screen, a PDF, a printer, an image.
class TReportPainter {
public:
    // Paints page with its top left corner at the painter's origin, devicePixelsPerMm of the
    // painter's units to a millimetre; white paper first.
    static void PaintPage(QPainter& painter, const TReportPage& page, double devicePixelsPerMm);

    // The page as an image of dotsPerInch (A4 at 96 dpi: 794 x 1123).
    static QImage RenderPage(const TReportPage& page, int dotsPerInch = 96);
    static QSize PageSizeInPixels(int dotsPerInch);
};

}  // namespace quenvar::ui
