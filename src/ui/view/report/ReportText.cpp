/*
 * Measures and paints report text with one shared QTextLayout setup, so sizes computed for the
 * layout match what is painted. Printable normalises the characters, Options sets wrapping and
 * horizontal alignment, and LayOut stacks the lines. Height, FittingLength and Paint each build a
 * layout this same way from Font and Options. Paint alone handles vertical alignment, by
 * offsetting the laid-out block inside its rect.
 */
#include "view/report/ReportText.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace quenvar::ui {

namespace {

QTextOption Options(const TReportTextStyle& style) {
    QTextOption options;
    // Design metrics keep glyph advances independent of the device's resolution.
    options.setUseDesignMetrics(true);
    // With wrapping on, a word too long for the width is broken mid-word instead of overflowing.
    options.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::NoWrap);
    Qt::Alignment horizontal = style.alignment & Qt::AlignHorizontal_Mask;
    // Justify overrides the horizontal alignment. The vertical bits are masked off because Paint
    // applies them itself.
    options.setAlignment(style.justify ? Qt::AlignJustify : horizontal);
    return options;
}

// Lays the text out in lines of width; returns the total height.
double LayOut(QTextLayout& layout, double width) {
    layout.beginLayout();
    double y = 0;
    // Lines are placed one directly below another. The returned total is the sum of their heights.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Line breaks are kept; tabs and other control characters become blanks. The length stays, so
// positions in the result are positions in text.
QString Printable(const QString& text) {
    QString result = text;
    // The replacement is one character for one, so indices into the result, such as those
    // FittingLength returns, are valid in the original text.
    for (QChar& c : result) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::LineSeparator;
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return result;
}

}  // namespace

QFont TReportText::Font(const TReportTextStyle& style) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    // Pixel sizes are rounded to whole pixels, so 10.5 becomes 11.
    font.setPixelSize(static_cast<int>(std::lround(style.pixelSize)));
    font.setBold(style.bold);
    // With no hinting and no kerning, glyph widths do not snap to device pixels. Breaks then fall
    // at the same place at any dpi.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double TReportText::Height(const QString& text, const TReportTextStyle& style, double width) {
    QTextLayout layout(Printable(text), Font(style));
    layout.setTextOption(Options(style));
    double height = LayOut(layout, width);
    // Empty text has no lines and a height of 0. A single blank is measured instead, so an empty
    // cell still gets one line's height.
    if (height <= 0) {
        QTextLayout empty(QStringLiteral(" "), Font(style));
        height = LayOut(empty, width);
    }
    return height;
}

int TReportText::FittingLength(const QString& text, const TReportTextStyle& style, double width,
                               double height) {
    QTextLayout layout(Printable(text), Font(style));
    layout.setTextOption(Options(style));
    LayOut(layout, width);
    int length = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        // The first line always counts, even when it is taller than height. For 14-pixel lines and
        // a height of 30, lines at y 0 and 14 fit (14 + 14 = 28), while the third (28 + 14 = 42)
        // stops the loop.
        if (i > 0 && line.y() + line.height() > height)
            break;
        length = line.textStart() + line.textLength();
    }
    return length;
}

void TReportText::Paint(QPainter& painter, const QString& text, const TReportTextStyle& style,
                        const QRectF& rect) {
    QTextLayout layout(Printable(text), Font(style));
    layout.setTextOption(Options(style));
    const double height = LayOut(layout, rect.width());
    double top = rect.top();
    // Centring splits the spare height equally: a 20-pixel rect with 14 pixels of text starts 3
    // pixels lower. Text taller than the rect gets a negative offset and is clipped.
    if (style.alignment & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    else if (style.alignment & Qt::AlignBottom)
        top += rect.height() - height;
    painter.save();
    // IntersectClip keeps any clip already set, such as the preview's page clip.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(rect.left(), top));
    painter.restore();
}

}  // namespace quenvar::ui
