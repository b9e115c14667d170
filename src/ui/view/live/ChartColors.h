#pragma once

#include <QBrush>
#include <QColor>
#include <QPalette>

namespace quenvar::ui {

// The colours the view's charts share, taken from the desktop's palette so that a change of
// theme recolours them: a soft gradient behind the chart, the plot area, grid and text colours,
// and the red of the blocking line.
struct TChartColors {
    QColor gradientTop;
    QColor gradientBottom;
    QColor plotArea;
    QColor grid;
    QColor text;
    QColor line;

    static TChartColors FromPalette(const QPalette& palette);
    static bool IsDark(const QPalette& palette);
    // The chart background: gradientTop to gradientBottom, top to bottom, over the whole chart.
    QBrush BackgroundBrush() const;
};

}  // namespace quenvar::ui
