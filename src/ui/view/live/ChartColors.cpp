/*
 * Derives the colours the charts use from the current palette, with one recipe for dark themes and
 * one for light ones. FromPalette returns a plain value, so callers take a fresh set after each
 * event for which IsThemeChange is true.
 */
#include "ChartColors.h"

#include <QLinearGradient>

namespace quenvar::ui {

namespace {

// Moves each channel from a toward b by weightOfB and rounds to nearest: 100 and 200 at 0.35 give
// 135; alpha is not carried over.
QColor Blend(const QColor& a, const QColor& b, double weightOfB) {
    auto mix = [&](int x, int y) { return static_cast<int>(x + (y - x) * weightOfB + 0.5); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

}  // namespace

bool TChartColors::IsDark(const QPalette& palette) {
    // A window colour with lightness below 128 of 0 to 255 counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

TChartColors TChartColors::FromPalette(const QPalette& palette) {
    const QColor button = palette.color(QPalette::Button);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    TChartColors colors;
    colors.text = text;
    // Dark themes shade the background from mostly button to mostly base; light themes run the
    // other way and use fixed white and silver.
    if (IsDark(palette)) {
        colors.gradientTop = Blend(button, base, 0.3);
        colors.gradientBottom = Blend(button, base, 0.8);
        colors.plotArea = base;
        colors.grid = Blend(base, text, 0.35);
        colors.line = QColor(255, 80, 80);
    } else {
        colors.gradientTop = Blend(button, base, 0.75);
        colors.gradientBottom = Blend(button, base, 0.15);
        colors.plotArea = Qt::white;
        colors.grid = QColor(192, 192, 192);  // silver
        colors.line = Qt::red;
    }
    return colors;
}

QBrush TChartColors::BackgroundBrush() const {
    QLinearGradient gradient(0, 0, 0, 1);
    // ObjectMode stretches the 0 to 1 gradient over whatever rectangle the brush fills, so it
    // spans the whole chart at any size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, gradientTop);
    gradient.setColorAt(1, gradientBottom);
    return QBrush(gradient);
}

bool TChartColors::IsThemeChange(const QEvent& event) {
    switch (event.type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
        case QEvent::ThemeChange:
            return true;
        default:
            return false;
    }
}

}  // namespace quenvar::ui
