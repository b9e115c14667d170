/*
 * Keeps a sliding window of twenty points in a deque and mirrors it into one line series on two
 * value axes. AddValue drops the oldest point and appends one whose x is one past the newest, so
 * the bottom axis slides along while the left axis grows in steps of ten to fit the largest value.
 * While the widget is hidden, UpdateSeries only marks the series stale, and showEvent catches up.
 * drawForeground paints the time labels in the room the bottom axis keeps with its transparent
 * numbers, and only when each point gets more than kMinimumLabelSpacing pixels.
 */
#include "LiveChart.h"

#include <QEvent>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QShowEvent>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace quenvar::ui {

namespace {

// A tick step that keeps the value axis at about ten labels.
double TickInterval(double span) {
    // Tries 1, 2 and 5 times each power of ten in turn and takes the first step that covers the
    // span in at most ten steps: a span of 10 gives 1, 20 gives 2, and 60 gives 10 because 60/5 is
    // still 12.
    for (double scale = 1; scale <= 1e9; scale *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (span / (step * scale) <= 10)
                return step * scale;
    // Spans too large for every step tried above fall back to this one.
    return 1e9;
}

}  // namespace

TLiveChart::TLiveChart(QWidget* parent)
    // Given at construction: a chart set later would orphan the view's default chart.
    : QChartView(new QChart, parent),
      chart_(QChartView::chart()),
      LineData(new QLineSeries),
      axisX_(new QValueAxis),
      axisY_(new QValueAxis) {
    setObjectName(QStringLiteral("ChartMonitor"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);

    chart_->legend()->hide();
    chart_->setTitle(QString());
    chart_->setBackgroundRoundness(0);
    chart_->setMargins(QMargins(4, 8, 12, 4));
    chart_->setAnimationOptions(QChart::NoAnimation);

    LineData->setName(QStringLiteral("Blocking Monitor"));
    LineData->setPointsVisible(false);
    LineData->setPointLabelsVisible(false);
    chart_->addSeries(LineData);

    labelFont_ = font();
    // Labels use four fifths of the widget's font size but never go below 6 points.
    labelFont_.setPointSizeF(std::max(6.0, labelFont_.pointSizeF() * 0.8));

    // Starts at -0.5 to 9.5, the range for an all-zero chart, so UpdateAxes leaves the range alone
    // until a value of 10 or more arrives.
    axisY_->setRange(kAxisMinimum, AxisMaximumFor(0));
    axisY_->setTickType(QValueAxis::TicksDynamic);
    axisY_->setTickAnchor(0);
    axisY_->setLabelFormat(QStringLiteral("%d"));
    axisY_->setLineVisible(false);
    axisY_->setMinorTickCount(1);
    axisY_->setMinorGridLineVisible(false);
    axisY_->setLabelsFont(labelFont_);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    LineData->attachAxis(axisY_);

    // The bottom axis keeps a line of room for the time labels, which drawForeground writes
    // under the points; its own numbers stay invisible.
    axisX_->setTickType(QValueAxis::TicksDynamic);
    // One grid line per point, since neighbouring points are one x apart.
    axisX_->setTickInterval(1);
    axisX_->setMinorTickCount(1);
    axisX_->setMinorGridLineVisible(false);
    axisX_->setLabelFormat(QStringLiteral("%d"));
    axisX_->setLabelsFont(labelFont_);
    axisX_->setLabelsBrush(Qt::transparent);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    LineData->attachAxis(axisX_);

    // The widget is not shown yet, so FillInitialPoints only marks the series stale and the first
    // showEvent applies it.
    FillInitialPoints();
    ApplyColors();
    ShowLabelsForWidth(width());
}

void TLiveChart::FillInitialPoints() {
    points_.clear();
    for (int i = 0; i < kPointCount; ++i)
        points_.push_back({static_cast<double>(i), 0.0, QStringLiteral("00:00")});
    UpdateSeries();
}

QString TLiveChart::TimeLabel(TDateTime time) {
    // Only minute and second are kept: 14:03:07 gives "03:07".
    const DateTimeParts parts = DecodeDateTime(time);
    return QStringLiteral("%1:%2")
        .arg(parts.minute, 2, 10, QLatin1Char('0'))
        .arg(parts.second, 2, 10, QLatin1Char('0'));
}

void TLiveChart::AddValue(int value, TDateTime time) {
    AddValue(value, TimeLabel(time));
}

void TLiveChart::AddValue(int value, const QString& label) {
    // x keeps growing by one per value: after the first call on a fresh chart the window runs from
    // 1 to 20.
    const double x = points_.back().x + 1;
    points_.pop_front();
    points_.push_back({x, static_cast<double>(value), label});
    UpdateSeries();
}

double TLiveChart::AxisMaximumFor(double largestValue) {
    // Truncation, then integer division, rounds down to a multiple of ten: 23.7 gives 23, then 20,
    // then 29.5.
    const auto m = static_cast<long long>(std::trunc(largestValue));
    return static_cast<double>(m / 10 * 10) + 9.5;
}

double TLiveChart::AxisMaximum() const {
    return axisY_->max();
}

QList<double> TLiveChart::Values() const {
    QList<double> values;
    for (const Point& point : points_)
        values.append(point.y);
    return values;
}

QStringList TLiveChart::Labels() const {
    QStringList labels;
    for (const Point& point : points_)
        labels.append(point.label);
    return labels;
}

void TLiveChart::UpdateSeries() {
    // Every server's view takes every poll, but only the one in front is seen: the others keep
    // the points and leave the chart's layout alone.
    if (!isVisible()) {
        seriesStale_ = true;
        return;
    }
    seriesStale_ = false;
    QList<QPointF> line;
    line.reserve(kPointCount);
    for (const Point& point : points_)
        line.append(QPointF(point.x, point.y));
    LineData->replace(line);
    UpdateAxes();
    if (labelsShown_)
        viewport()->update();  // the time labels are painted over the scene
}

void TLiveChart::UpdateAxes() {
    // Starting at 0 keeps the maximum at 9.5 or above even when every value is negative.
    double largest = 0;
    for (const Point& point : points_)
        largest = std::max(largest, point.y);
    const double maximum = AxisMaximumFor(largest);
    // The range and tick step change only when the maximum moves: a largest value of 12 gives 19.5
    // with a step of 2, and a later 15 changes nothing.
    if (axisY_->max() != maximum) {
        axisY_->setRange(kAxisMinimum, maximum);
        axisY_->setTickInterval(TickInterval(maximum - kAxisMinimum));
    }
    // Anchoring the ticks on the oldest point keeps a grid line on every point however far x has
    // grown.
    axisX_->setTickAnchor(points_.front().x);
    axisX_->setRange(points_.front().x, points_.back().x);
}

void TLiveChart::ShowLabelsForWidth(int width) {
    // Integer division: 520 pixels give 26 per point and show the labels; 519 give 25 and hide
    // them.
    labelsShown_ = width / kPointCount > kMinimumLabelSpacing;
    axisX_->setLabelsVisible(labelsShown_);
}

void TLiveChart::resizeEvent(QResizeEvent* event) {
    // A null event counts as zero width, which hides the labels.
    ShowLabelsForWidth(event ? width() : 0);
    QChartView::resizeEvent(event);
}

void TLiveChart::showEvent(QShowEvent* event) {
    if (seriesStale_)
        UpdateSeries();
    QChartView::showEvent(event);
}

bool TLiveChart::event(QEvent* event) {
    const bool handled = QChartView::event(event);
    if (TChartColors::IsThemeChange(*event))
        ApplyColors();
    return handled;
}

void TLiveChart::ApplyColors() {
    colors_ = TChartColors::FromPalette(palette());
    chart_->setBackgroundBrush(colors_.BackgroundBrush());
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setPlotAreaBackgroundBrush(colors_.plotArea);
    chart_->setPlotAreaBackgroundPen(QPen(colors_.grid));
    QPen line(colors_.line);
    line.setWidthF(1.5);
    LineData->setPen(line);
    axisY_->setGridLinePen(QPen(colors_.grid, 1, Qt::DotLine));
    axisX_->setGridLinePen(QPen(colors_.grid, 1, Qt::DashDotDotLine));
    axisY_->setLabelsBrush(colors_.text);
    axisX_->setLinePenColor(colors_.grid);
    axisY_->setLinePenColor(colors_.grid);
    viewport()->update();
}

void TLiveChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (!labelsShown_)
        return;
    const QRectF plot = chart_->mapToScene(chart_->plotArea()).boundingRect();
    const QFontMetricsF metrics(labelFont_, this);
    // Twenty points span the plot in nineteen gaps, so each label gets one gap's width centred on
    // its point.
    const double spacing = plot.width() / (kPointCount - 1);
    painter->save();
    painter->setFont(labelFont_);
    painter->setPen(colors_.text);
    for (const Point& point : points_) {
        const QPointF at =
            chart_->mapToScene(chart_->mapToPosition(QPointF(point.x, kAxisMinimum), LineData));
        // Labels start 4 pixels below the plot, in the line the bottom axis keeps free.
        const QRectF box(at.x() - spacing / 2, plot.bottom() + 4, spacing, metrics.height());
        painter->drawText(box, Qt::AlignHCenter | Qt::AlignTop, point.label);
    }
    painter->restore();
}

}  // namespace quenvar::ui
