#pragma once

#include <QBrush>
#include <QColor>
#include <QEvent>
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
    // An event after which a chart takes its colours again (palette, style or theme changed).
    static bool IsThemeChange(const QEvent& event);
    // The chart background: gradientTop to gradientBottom, top to bottom, over the whole chart.
    QBrush BackgroundBrush() const;
};

}  // namespace quenvar::ui
