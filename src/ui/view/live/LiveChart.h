#pragma once

#include <QChartView>
#include <QStringList>
#include <deque>

#include "ChartColors.h"
#include "platform/DateTime.h"

class QLineSeries;
class QValueAxis;

namespace quenvar::ui {

// The live chart of the Monitor page: the number of processes in blocking at each of the last 20
// refreshes, as a red line on a fixed axis. Each point is labelled with the minute and second of
// its refresh; the labels show only when the chart gives each point more than 25 pixels.
class TLiveChart : public QChartView {
    Q_OBJECT
public:
    static constexpr int kPointCount = 20;
    static constexpr int kMinimumLabelSpacing = 25;  // labels need more pixels per point than this
    static constexpr double kAxisMinimum = -0.5;

    explicit TLiveChart(QWidget* parent = nullptr);

    // Drops the oldest point and appends value, labelled with the minute and second of time.
    void AddValue(int value, TDateTime time);
    void AddValue(int value, const QString& label);

    // The chart as shown: a hidden chart applies its newest points when it is shown again.
    // (m div 10) * 10 + 9.5 for the largest value m: 9.5 for values up to 9, 19.5 up to 19 ...
    static double AxisMaximumFor(double largestValue);
    // "nn:ss" of a local date-time.
    static QString TimeLabel(TDateTime time);

    double AxisMaximum() const;
    bool LabelsShown() const { return labelsShown_; }
    QList<double> Values() const;
    QStringList Labels() const;

    // Takes the colours from the current palette (at creation and at every change of theme).
    void ApplyColors();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A change of palette or theme recolours the chart.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    struct Point {
        double x = 0;
        double y = 0;
        QString label;
    };

    void FillInitialPoints();
    void UpdateSeries();
    void UpdateAxes();
    void ShowLabelsForWidth(int width);

    QChart* chart_;
    QLineSeries* LineData;
    QValueAxis* axisX_;
    QValueAxis* axisY_;
    std::deque<Point> points_;
    TChartColors colors_;
    QFont labelFont_;
    bool labelsShown_ = false;
    // A hidden chart only keeps its points; the series and axes catch up when it is shown.
    bool seriesStale_ = false;
};

}  // namespace quenvar::ui
