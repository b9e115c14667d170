#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace quenvar::ui {

// The text style of a report cell. Sizes are pixels at 96 dpi, as the template states them.
struct TReportTextStyle {
    double pixelSize = 11;
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    bool justify = false;
};

// One object placed on a prepared page; geometry in millimetres from the page's top left corner.
struct TReportElement {
    enum class Kind { Text, Line, Chart };

    Kind kind = Kind::Text;
    QRectF rect;
    QColor fill;              // invalid: none
    QColor frame;             // invalid: none
    double frameWidth = 0.2;  // mm

    // Text
    QString text;
    TReportTextStyle style;

    // Chart: the bars in order (an empty label for the bar of all other rows) and its titles.
    QStringList barLabels;
    QList<double> barValues;
    QString chartTitle;
    QString axisTitle;
};

// A prepared page: what the layout placed on it, in painting order.
struct TReportPage {
    QList<TReportElement> elements;
};

}  // namespace quenvar::ui
