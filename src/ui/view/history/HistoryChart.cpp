/*
 * Draws one ten-minute page of a day's blocking counts as a filled area and turns presses in the
 * plot back into seconds of the day. ShowPage turns the page's values into points one second
 * apart, and SetTimeRange gives the date-time axis the same page, so both must come from the same
 * page_. PositionOfSecond and SecondAt map between a second of the day and an x position in the
 * plot, both measured from page_, so they hold only for the page last shown. drawForeground paints
 * the marker over the finished chart, and palette or theme events recolour the background and
 * axes.
 */
#include "HistoryChart.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <cmath>

#include "view/QtDateTime.h"
#include "view/live/ChartColors.h"

namespace quenvar::ui {

namespace {

// Offsets within a page run from 0 to 599; offset 600 would already be the first second of the
// next page.
constexpr int kLastPointOfPage = TDaySeries::kSecondsPerPage - 1;
// The time axis spans the page's ten whole minutes, so its ticks fall on whole minutes; the
// page's last point stands one second short of the right edge.
constexpr int kAxisSeconds = TDaySeries::kSecondsPerPage;
const QColor kMarkerColour(128, 128, 128);

// Copies base so the widget's own font keeps its size; only the pixel size changes.
QFont SmallFont(const QFont& base, int pixelSize) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

// Series and axes are created here and handed to the chart below, which takes over their lifetime
// through Qt parenting and addSeries/addAxis.
THistoryChart::THistoryChart(QWidget* parent)
    // Given at construction: a chart set later would orphan the view's default chart.
    : QChartView(new QChart, parent),
      upper_(new QLineSeries),
      area_(new QAreaSeries),
      timeAxis_(new QDateTimeAxis),
      countAxis_(new QValueAxis) {
    setObjectName(QStringLiteral("ChartHistory"));
    QChart* chart = QChartView::chart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    // The top margin of 16 leaves room for the marker label drawn 10 pixels above the plot in
    // drawForeground.
    chart->setMargins(QMargins(4, 16, 12, 2));  // room above the plot for the moment's label

    // Parenting the area to the chart before addSeries keeps it owned even if adding fails; the
    // boundary line hangs off the area so it goes with it.
    area_->setParent(chart);
    upper_->setParent(area_);  // an area series does not own its boundary line
    area_->setUpperSeries(upper_);
    area_->setName(QStringLiteral("Blocking Monitor"));
    area_->setBrush(QColor(255, 0, 0));
    area_->setPen(Qt::NoPen);
    chart->addSeries(area_);

    // Ticks every 5 from 0 give labels 0, 5, 10, 15 and 20 on the 0 to 21 scale; values above 21
    // are cut to the top in ShowPage.
    countAxis_->setRange(0, kTopScale);
    countAxis_->setTickType(QValueAxis::TicksDynamic);
    countAxis_->setTickAnchor(0);
    countAxis_->setTickInterval(5);
    countAxis_->setLabelFormat(QStringLiteral("%d"));
    countAxis_->setGridLineVisible(false);
    countAxis_->setLabelsFont(SmallFont(font(), 9));
    timeAxis_->setFormat(QStringLiteral("hh:mm:ss"));
    // Eleven ticks over the 600-second range put one every 60 seconds, on whole minutes.
    timeAxis_->setTickCount(11);
    timeAxis_->setGridLineVisible(false);
    timeAxis_->setLabelsFont(SmallFont(font(), 8));
    chart->addAxis(countAxis_, Qt::AlignLeft);
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    area_->attachAxis(countAxis_);
    area_->attachAxis(timeAxis_);

    setRenderHint(QPainter::Antialiasing, false);
    setCursor(Qt::CrossCursor);
    setFrameShape(QFrame::Box);
    setMinimumHeight(100);
    // Gives the time axis a ten-minute range before any page is shown.
    SetTimeRange(EncodeDate(2000, 1, 1), 0);
    ApplyColors();
}

// The page is clamped to 0..143, so a scroll position out of range still draws the first or last
// page rather than reading past the series.
void THistoryChart::ShowPage(const TDaySeries& series, int page) {
    page_ = std::clamp(page, 0, TDaySeries::kPagesPerDay - 1);
    day_ = series.Day();
    SetTimeRange(day_, page_);
    // An empty series has no covered second; clearing the boundary line leaves the plot blank
    // while the axis already shows the new page's times.
    if (series.Empty()) {
        upper_->clear();
        viewport()->update();
        return;
    }
    // Milliseconds since the epoch, as the date-time axis expects x values; page 3 starts 1800
    // seconds after midnight of day_.
    const qint64 pageStart = QDateTimeFromDayNumber(day_)
                                 .addSecs(static_cast<qint64>(page_) * TDaySeries::kSecondsPerPage)
                                 .toMSecsSinceEpoch();
    const std::span<const int> values = series.Page(page_);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(values.size()));
    // Point k sits k * 1000 ms after pageStart; a count of 30 is drawn at 21 so the area never
    // leaves the fixed scale.
    for (size_t k = 0; k < values.size(); ++k)
        points.append(QPointF(static_cast<qreal>(pageStart + static_cast<qint64>(k) * 1000),
                              std::min(values[k], kTopScale)));
    upper_->replace(points);
    viewport()->update();
}

void THistoryChart::ClearPoints() {
    upper_->clear();
    viewport()->update();
}

int THistoryChart::PointCount() const {
    return static_cast<int>(upper_->count());
}

// Reads back the points actually held by the boundary line, after clamping to kTopScale.
QList<qreal> THistoryChart::PointValues() const {
    QList<qreal> values;
    for (const QPointF& point : upper_->points())
        values.append(point.y());
    return values;
}

void THistoryChart::SetMarker(std::optional<int> secondOfDay) {
    marker_ = secondOfDay;
    viewport()->update();
}

// Formats the second as a time of day from midnight; 3725 gives "01:02:05".
QString THistoryChart::MarkerText() const {
    if (!marker_)
        return {};
    return QTime(0, 0).addSecs(*marker_).toString(QStringLiteral("hh:mm:ss"));
}

std::optional<qreal> THistoryChart::PositionOfSecond(int secondOfDay) const {
    // Example: on page 3 (seconds 1800 to 2399), second 1950 gives offset 150 and x at a quarter
    // of the plot width; seconds of other pages give no position.
    const int offset = secondOfDay - page_ * TDaySeries::kSecondsPerPage;
    if (offset < 0 || offset > kLastPointOfPage)
        return std::nullopt;
    const QRectF plot = chart()->plotArea();
    // The result is in the chart's own coordinates, the same as plotArea.
    return plot.left() + plot.width() * offset / kAxisSeconds;
}

// The point goes from view to scene to chart coordinates so it can be compared with plotArea,
// which is in chart coordinates.
std::optional<int> THistoryChart::SecondAt(const QPoint& viewPoint) const {
    const QPointF scenePoint = mapToScene(viewPoint);
    const QPointF chartPoint = chart()->mapFromScene(scenePoint);
    const QRectF plot = chart()->plotArea();
    if (!plot.contains(chartPoint))
        return std::nullopt;
    const int offset =
        static_cast<int>(std::lround((chartPoint.x() - plot.left()) / plot.width() * kAxisSeconds));
    return page_ * TDaySeries::kSecondsPerPage + std::clamp(offset, 0, kLastPointOfPage);
}

bool THistoryChart::event(QEvent* event) {
    // The base class handles the event first so a new palette is already in place when ApplyColors
    // reads it.
    const bool handled = QChartView::event(event);
    if (TChartColors::IsThemeChange(*event))
        ApplyColors();
    return handled;
}

// Only the background and axes follow the palette; the area's red brush and the marker colour stay
// fixed.
void THistoryChart::ApplyColors() {
    const TChartColors colors = TChartColors::FromPalette(palette());
    chart()->setBackgroundBrush(colors.BackgroundBrush());
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(countAxis_), static_cast<QAbstractAxis*>(timeAxis_)}) {
        axis->setLabelsBrush(colors.text);
        axis->setLinePenColor(colors.grid);
    }
    viewport()->update();
}

// A press outside the plot reports nothing; the event is accepted either way and not passed to
// QChartView.
void THistoryChart::mousePressEvent(QMouseEvent* event) {
    if (std::optional<int> second = SecondAt(event->position().toPoint()))
        emit SecondPressed(*second);
    event->accept();
}

// The painter works in scene coordinates, so the plot rectangle and the marker's x are mapped from
// chart to scene before drawing.
void THistoryChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (!marker_)
        return;
    std::optional<qreal> x = PositionOfSecond(*marker_);
    if (!x)
        return;
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    const qreal sceneX = chart()->mapToScene(QPointF(*x, 0)).x();
    painter->save();
    painter->setPen(QPen(kMarkerColour, 1, Qt::SolidLine));
    // The line is inset by one pixel at the top and bottom so it stays inside the plot frame.
    painter->drawLine(QPointF(sceneX, plot.top() + 1), QPointF(sceneX, plot.bottom() - 1));
    painter->setFont(SmallFont(font(), 10));
    const QFontMetrics metrics(painter->font());
    // The label is centred roughly on the line, with its top 10 pixels above the plot, inside the
    // margin set in the constructor.
    painter->drawText(QPointF(sceneX - 18, plot.top() - 10 + metrics.ascent()), MarkerText());
    painter->restore();
}

void THistoryChart::SetTimeRange(TDateTime day, int page) {
    // std::floor drops the time of day, so any moment of a day gives midnight; page p then starts
    // p * 600 seconds later.
    const QDateTime start = QDateTimeFromDayNumber(std::floor(day))
                                .addSecs(static_cast<qint64>(page) * TDaySeries::kSecondsPerPage);
    timeAxis_->setRange(start, start.addSecs(kAxisSeconds));
}

}  // namespace quenvar::ui
