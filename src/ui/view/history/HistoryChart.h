#pragma once

#include <QChartView>
#include <optional>

#include "DaySeries.h"

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace quenvar::ui {

// The day chart: one page (ten minutes) of a day's series as a red area on a fixed 0 to 21
// scale, with the selected moment marked by a grey line and its time. A press inside the plot
// reports the second of the day under the pointer.
class THistoryChart : public QChartView {
    Q_OBJECT
public:
    static constexpr int kTopScale = 21;

    explicit THistoryChart(QWidget* parent = nullptr);

    // Shows page of series (0 to TDaySeries::kPagesPerDay - 1); an empty series leaves no area.
    void ShowPage(const TDaySeries& series, int page);
    void ClearPoints();
    int PageShown() const { return page_; }
    int PointCount() const;
    // The y values of the points shown, in order.
    QList<qreal> PointValues() const;

    // The marked second of the day, or none.
    void SetMarker(std::optional<int> secondOfDay);
    std::optional<int> Marker() const { return marker_; }
    // The marker's label ("hh:mm:ss"), empty without a marker.
    QString MarkerText() const;
    // The x position of second in the plot, when the page shown holds it.
    std::optional<qreal> PositionOfSecond(int secondOfDay) const;
    // The second of the day under a point of the view, when it lies in the plot.
    std::optional<int> SecondAt(const QPoint& viewPoint) const;

signals:
    void SecondPressed(int secondOfDay);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Background and axis colours from the desktop's palette, again at every change of theme.
    void ApplyColors();
    void SetTimeRange(TDateTime day, int page);

    QLineSeries* upper_;
    QAreaSeries* area_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* countAxis_;
    TDateTime day_ = 0;
    int page_ = 0;
    std::optional<int> marker_;
};

}  // namespace quenvar::ui
