/*
 * Paints prepared pages, whose geometry is in millimetres, on any QPainter. Elements are first
 * turned into 96-dpi layout pixels (kMm to a millimetre). PaintPage then scales the painter so
 * those units become the device's pixels, fills the paper white and paints the elements in list
 * order, so later elements cover earlier ones. RenderPage uses the same path to paint into an
 * image of a given dpi.
 */
#include "view/report/ReportPainter.h"

#include <QPainter>
#include <cmath>

#include "view/report/ReportChart.h"
#include "view/report/ReportLayout.h"
#include "view/report/ReportText.h"

namespace quenvar::ui {

namespace {

constexpr double kMm = TReportText::kPixelsPerMm;

// Scales every coordinate by kMm, for example 10 mm becomes about 37.8 layout pixels.
QRectF InPixels(const QRectF& mm) {
    return QRectF(mm.left() * kMm, mm.top() * kMm, mm.width() * kMm, mm.height() * kMm);
}

void PaintElement(QPainter& painter, const TReportElement& element) {
    const QRectF rect = InPixels(element.rect);
    if (element.kind == TReportElement::Kind::Line) {
        // A line is drawn only along the top edge of its rect, and its height is ignored.
        painter.setPen(QPen(element.frame, element.frameWidth * kMm));
        painter.drawLine(rect.topLeft(), rect.topRight());
        return;
    }
    // The fill comes before the content and the frame comes last, so the frame stays visible on
    // top.
    if (element.fill.isValid())
        painter.fillRect(rect, element.fill);
    if (element.kind == TReportElement::Kind::Chart) {
        TReportChart::Paint(painter, element, rect);
    } else if (!element.text.isEmpty()) {
        // Framed cells get 1 mm of side padding and 0.6 mm above and below, while unframed cells
        // get 1.5 mm at the sides and none vertically.
        const double padX = element.frame.isValid() ? 1 * kMm : 1.5 * kMm;
        const double padY = element.frame.isValid() ? 0.6 * kMm : 0;
        TReportText::Paint(painter, element.text, element.style,
                           rect.adjusted(padX, padY, -padX, -padY));
    }
    if (element.frame.isValid()) {
        painter.setPen(QPen(element.frame, element.frameWidth * kMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
}

}  // namespace

void TReportPainter::PaintPage(QPainter& painter, const TReportPage& page,
                               double devicePixelsPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The scale maps layout pixels to device units. At 96 dpi it is 1, and at 300 dpi it is 11.811
    // / 3.780, about 3.125.
    painter.scale(devicePixelsPerMm / kMm, devicePixelsPerMm / kMm);
    painter.fillRect(InPixels(QRectF(QPointF(0, 0), TReportLayout::kPageSize)), Qt::white);
    for (const TReportElement& element : page.elements)
        PaintElement(painter, element);
    painter.restore();
}

QSize TReportPainter::PageSizeInPixels(int dotsPerInch) {
    // At 300 dpi this gives 210 mm × 11.811 ≈ 2480 and 297 mm × 11.811 ≈ 3508 pixels.
    const double perMm = dotsPerInch / 25.4;
    return QSize(static_cast<int>(std::lround(TReportLayout::kPageSize.width() * perMm)),
                 static_cast<int>(std::lround(TReportLayout::kPageSize.height() * perMm)));
}

QImage TReportPainter::RenderPage(const TReportPage& page, int dotsPerInch) {
    QImage image(PageSizeInPixels(dotsPerInch), QImage::Format_RGB32);
    // 96 dpi / 0.0254 m ≈ 3779.5, rounded to 3780 dots per metre. Images then carry their
    // resolution, for example when they are saved.
    const int dotsPerMeter = static_cast<int>(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, dotsPerInch / 25.4);
    return image;
}

}  // namespace quenvar::ui
