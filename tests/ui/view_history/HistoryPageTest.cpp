// The History page on a history file written by the monitor's writer: a day's chart from its
// intervals (across midnight, across the whole day), the ten-minute pages, the moment lookup and
// the jump to a moment.
#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QDateEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <QMenu>
#include "RecordedHistory.h"
#include "view/history/DateEditBox.h"
#include "view/history/DaySeries.h"
#include "view/history/HistoryChart.h"

#include "view/history/HistoryPage.h"
#include "view/live/ChartColors.h"
#include "view/live/ProcessGrid.h"
#include "view/live/ProcessGridModel.h"
#include "view/track/TrackForm.h"
#include "windows/MessageBox.h"

using namespace quenvar;
using namespace quenvar::test;
using namespace quenvar::ui;

// Registers QList<int> so it can serve as a QTest data column type in the table tests.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Converts a time of day to seconds, so Second(10, 2, 30) is 36150.
int Second(int hour, int minute, int second) {
    return hour * 3600 + minute * 60 + second;
}

// Every day used in this file falls in March 2024.
QDate March(int day) {
    return QDate(2024, 3, day);
}

}  // namespace

class HistoryPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordedHistory> history_;
    std::unique_ptr<THistoryPage> page_;

    void ShowDay(QDate day) { page_->DateBox()->SetValue(day); }

    // Spids of the grid's rows, top to bottom.
    QList<int> GridSpids() const {
        QList<int> spids;
        for (int row = 0; row < page_->GridModel()->rowCount(); ++row)
            spids.append(page_->GridModel()->Process(row).spid);
        return spids;
    }

private slots:
    void init() {
        history_ = std::make_unique<RecordedHistory>();
        // 1 to 2 March: 2 processes across midnight until 00:00:20, polled on either side.
        history_->Poll(2, At(1, 23, 59, 50), 51);
        history_->Poll(2, At(2, 0, 0, 10), 61);
        history_->Poll(0, At(2, 0, 0, 20));
        // 2 March: more processes than the scale shows.
        history_->Interval(25, At(2, 15, 0, 0), At(2, 15, 0, 10));
        // 3 to 5 March: blocking across the whole of the 4th.
        history_->Interval(4, At(3, 23, 0, 0), At(5, 1, 0, 0));
        // 7 and 8 March: first blocked seconds at the edge of the first page.
        history_->Interval(1, At(7, 0, 9, 59), At(7, 0, 10, 5));
        history_->Interval(1, At(8, 0, 10, 0), At(8, 0, 10, 5));
        // 9 March: 3 processes 10:00:00 to 10:04:59 (polled each minute), then 5 until 10:05:30.
        history_->Poll(3, At(9, 10, 0, 0), 51);
        history_->Poll(3, At(9, 10, 2, 0), 61);
        history_->Poll(3, At(9, 10, 3, 0), 71);
        history_->Poll(5, At(9, 10, 5, 0), 81);
        history_->Poll(0, At(9, 10, 5, 30));

        // The page is created after the history is written, so the first day it loads already
        // finds every interval.
        page_ = std::make_unique<THistoryPage>();
        page_->SetHistorySource([this] { return &history_->view; });
        page_->resize(900, 600);
        page_->show();
        MessageBox::clearShown();
    }

    // No test may leave a message box shown. The test that expects one clears the list itself.
    void cleanup() {
        page_.reset();
        history_.reset();
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // position is the page of 600 seconds where the day's first blocked second falls. 23:00:00 on
    // the 3rd is second 82800, which is page 138. 10:00:00 on the 9th is second 36000, page 60.
    // 00:09:59 (second 599) is still on page 0, and 00:10:00 (second 600) begins page 1.
    void aDayHoldsEverySecondOfTheIntervalsThatOverlapIt_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<QList<int>>("seconds");  // pairs: second, expected value
        QTest::addColumn<int>("position");
        // The interval from the 1st runs until 00:00:20 inclusive, so second 20 still holds 2 and
        // second 21 holds 0.
        QTest::newRow("ended on the day") << 2 << QList<int>{0, 2, 20, 2, 21, 0} << 0;
        QTest::newRow("cut at the scale's top")
            << 2 << QList<int>{Second(15, 0, 0), 25, Second(15, 0, 10), 25, Second(15, 0, 11), 0}
            << 0;
        // The interval from 23:00 on the 3rd to 01:00 on the 5th covers every second of the 4th.
        QTest::newRow("across the whole day")
            << 4 << QList<int>{0, 4, Second(12, 0, 0), 4, 86399, 4} << 0;
        QTest::newRow("begun the day before, seen from that day")
            << 3 << QList<int>{Second(22, 59, 59), 0, Second(23, 0, 0), 4, 86399, 4} << 138;
        QTest::newRow("last second of the first page") << 7 << QList<int>{599, 1, 598, 0} << 0;
        QTest::newRow("first second of the second page") << 8 << QList<int>{600, 1, 599, 0} << 1;
        QTest::newRow("two intervals")
            << 9 << QList<int>{Second(9, 59, 59), 0, Second(10, 0, 0),  3, Second(10, 4, 59), 3,
                               Second(10, 5, 0),  5, Second(10, 5, 30), 5, Second(10, 5, 31), 0}
            << 60;
    }

    void aDayHoldsEverySecondOfTheIntervalsThatOverlapIt() {
        QFETCH(int, day);
        QFETCH(QList<int>, seconds);
        QFETCH(int, position);
        ShowDay(March(day));
        QCOMPARE(page_->LoadedDate(), EncodeDate(2024, 3, day));
        for (int i = 0; i < seconds.size(); i += 2)
            QCOMPARE(page_->DaySeries().ValueAt(seconds[i]), seconds[i + 1]);
        QCOMPARE(page_->ScrollBar()->value(), position);
        QVERIFY(page_->ScrollBar()->isEnabled());

        // The chart holds the page in view, never the whole day, and never above its scale.
        QCOMPARE(page_->Chart()->PageShown(), position);
        // The chart holds only the page in view, 600 points long. Each point is the day's value
        // capped at 21, so a stored 25 is drawn as 21.
        const QList<qreal> shown = page_->Chart()->PointValues();
        QCOMPARE(shown.size(), TDaySeries::kSecondsPerPage);
        for (int k = 0; k < shown.size(); ++k)
            QCOMPARE(shown[k], qreal(std::min(page_->DaySeries().ValueAt(position * 600 + k), 21)));
    }

    // A day with no intervals has no points, and the scroll bar is disabled at 0. The grid is
    // empty too.
    void aDayWithoutIntervalsIsAnEmptyChart() {
        ShowDay(March(6));
        QCOMPARE(page_->Chart()->PointCount(), 0);
        QCOMPARE(page_->ScrollBar()->value(), 0);
        QVERIFY(!page_->ScrollBar()->isEnabled());
        QCOMPARE(page_->GridModel()->rowCount(), 0);
    }

    // 15:00:00 is second 54000, which is page 90. The last page is 143, since 86399 divided by 600
    // rounds down to 143.
    void theScrollBarTurnsTheChartsPages() {
        ShowDay(March(2));
        page_->ScrollBar()->setValue(90);  // 15:00:00 to 15:09:59
        QCOMPARE(page_->Chart()->PageShown(), 90);
        // The first point of page 90 is the 25 processes capped at 21.
        QCOMPARE(page_->Chart()->PointValues().first(), qreal(21));
        page_->ScrollBar()->setValue(page_->ScrollBar()->maximum());
        QCOMPARE(page_->Chart()->PageShown(), 143);  // 23:50:00 to 23:59:59, the day's last
    }

    void theDateButtonsChooseTheDay() {
        page_->EnsureLoaded();  // first entry: today
        QCOMPARE(page_->DateBox()->Value(), QDate::currentDate());
        // LoadedDate counts days from 30 December 1899, as the check at the end of this test also
        // shows.
        QCOMPARE(page_->LoadedDate(),
                 EncodeDate(QDate::currentDate().year(), QDate::currentDate().month(),
                            QDate::currentDate().day()));
        ShowDay(March(2));
        page_->ToolbarActions().at(1)->trigger();  // Prior Date
        QCOMPARE(page_->DateBox()->Value(), March(1));
        QCOMPARE(page_->LoadedDate(), EncodeDate(2024, 3, 1));
        // Two Next Date presses from the 1st reach the 3rd.
        page_->ToolbarActions().at(2)->trigger();  // Next Date
        page_->ToolbarActions().at(2)->trigger();
        QCOMPARE(page_->LoadedDate(), EncodeDate(2024, 3, 3));
        page_->DateBox()->ClearButton()->click();  // an empty date loads today
        QCOMPARE(page_->DateBox()->Value(), QDate::currentDate());
        QCOMPARE(QDate(1899, 12, 30).addDays(qint64(page_->LoadedDate())), QDate::currentDate());
    }

    // The grid shows the latest poll at or before the moment. 10:02:30.700 drops its milliseconds
    // and finds the 10:02:00 poll (spids 61 to 63). 10:01:59 finds the 10:00:00 poll. 11:00 lies
    // after the interval ended at 10:05:30, so the grid is empty.
    void theGridShowsTheLatestPollAtOrBeforeTheMoment_data() {
        QTest::addColumn<TDateTime>("moment");
        QTest::addColumn<QList<int>>("spids");
        QTest::newRow("milliseconds dropped") << At(9, 10, 2, 30, 700) << QList<int>{61, 62, 63};
        QTest::newRow("exactly a poll") << At(9, 10, 3, 0) << QList<int>{71, 72, 73};
        QTest::newRow("just before a poll") << At(9, 10, 1, 59) << QList<int>{51, 52, 53};
        QTest::newRow("the interval's last poll")
            << At(9, 10, 5, 29) << QList<int>{81, 82, 83, 84, 85};
        QTest::newRow("between intervals") << At(9, 11, 0, 0) << QList<int>{};
        // The interval from 23:59:50 on the 1st to 00:00:20 on the 2nd, polled at 23:59:50 and
        // 00:00:10: whole date-times are compared, not times of day.
        QTest::newRow("before midnight") << At(1, 23, 59, 58) << QList<int>{51, 52};
        // 00:00:05 on the 2nd still finds the 23:59:50 poll from the day before.
        QTest::newRow("after midnight") << At(2, 0, 0, 5) << QList<int>{51, 52};
        QTest::newRow("after midnight's poll") << At(2, 0, 0, 15) << QList<int>{61, 62};
    }

    void theGridShowsTheLatestPollAtOrBeforeTheMoment() {
        QFETCH(TDateTime, moment);
        QFETCH(QList<int>, spids);
        ShowDay(QDateFromMoment(moment));
        page_->SelectMoment(moment);
        QCOMPARE(GridSpids(), spids);
        // The selected moment loses its milliseconds, and the marker sits on its second of the
        // day.
        QCOMPARE(page_->SelectedMoment(), StripMilliseconds(moment));
        QCOMPARE(page_->Chart()->Marker(),
                 std::optional<int>(TDaySeries::SecondOfDay(StripMilliseconds(moment))));
    }

    // The x position of 10:02:30 on the chart is mapped from chart to scene to view coordinates,
    // and the view is clicked at the plot's vertical centre.
    void aPressOnTheChartSelectsTheSecondUnderThePointer() {
        ShowDay(March(9));
        QCOMPARE(page_->ScrollBar()->value(), 60);
        THistoryChart* chart = page_->Chart();
        const int second = Second(10, 2, 30);
        const std::optional<qreal> x = chart->PositionOfSecond(second);
        QVERIFY(x.has_value());
        const QPointF inChart(*x, chart->chart()->plotArea().center().y());
        const QPoint inView = chart->mapFromScene(chart->chart()->mapToScene(inChart));
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, inView);
        QCOMPARE(page_->SelectedMoment(), At(9, 10, 2, 30));
        QCOMPARE(chart->Marker(), std::optional<int>(36150));
        QCOMPARE(chart->MarkerText(), QStringLiteral("10:02:30"));
        QCOMPARE(GridSpids(), (QList<int>{61, 62, 63}));

        // Above the plot (where the marker's label goes) selects nothing.
        const QPoint abovePlot = chart->mapFromScene(
            chart->chart()->mapToScene(QPointF(*x, chart->chart()->plotArea().top() - 5)));
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, abovePlot);
        QCOMPARE(page_->SelectedMoment(), At(9, 10, 2, 30));

        // Loading a day forgets the moment and empties the grid.
        ShowDay(March(8));
        // A moment of -1 means none is selected, and loading a day clears the marker too.
        QCOMPARE(page_->SelectedMoment(), TDateTime(-1));
        QVERIFY(!chart->Marker().has_value());
        QCOMPARE(page_->GridModel()->rowCount(), 0);
    }

    // The jump is checked both from a different day and from the same day scrolled to page 100, so
    // it must change the day or the page as needed.
    void theJumpShowsTheMomentsPageMarkerAndSnapshot_data() {
        QTest::addColumn<QDate>("shownBefore");
        QTest::addColumn<int>("positionBefore");
        QTest::newRow("from another day") << March(2) << 0;
        QTest::newRow("on the same day, scrolled elsewhere") << March(9) << 100;
    }

    void theJumpShowsTheMomentsPageMarkerAndSnapshot() {
        QFETCH(QDate, shownBefore);
        QFETCH(int, positionBefore);
        ShowDay(shownBefore);
        page_->ScrollBar()->setValue(positionBefore);

        page_->ShowMoment(At(9, 10, 2, 30));
        QCOMPARE(page_->DateBox()->Value(), March(9));
        QCOMPARE(page_->LoadedDate(), EncodeDate(2024, 3, 9));
        QCOMPARE(page_->ScrollBar()->value(), 60);
        QCOMPARE(page_->Chart()->PageShown(), 60);
        QCOMPARE(page_->Chart()->Marker(), std::optional<int>(36150));
        QVERIFY(page_->Chart()->PositionOfSecond(36150).has_value());
        QCOMPARE(GridSpids(), (QList<int>{61, 62, 63}));
    }

    // The vertical axis labels take the text colour that TChartColors::FromPalette derives from
    // the current palette. QTRY waits for the palette change to be delivered.
    void theDayChartFollowsTheDesktopTheme() {
        auto labelColour = [this] {
            return page_->Chart()->chart()->axes(Qt::Vertical).first()->labelsBrush().color();
        };
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::Base, QColor(25, 25, 25));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        QTRY_COMPARE(labelColour(), TChartColors::FromPalette(dark).text);
        QApplication::setPalette(light);
        QTRY_COMPARE(labelColour(), TChartColors::FromPalette(light).text);
    }

    // At 10:02:30 the grid holds the 10:02:00 poll, and row 1 is spid 62.
    void theGridShowsTheSixteenColumns() {
        ShowDay(March(9));
        page_->SelectMoment(At(9, 10, 2, 30));
        const TProcessGridModel* model = page_->GridModel();
        QCOMPARE(model->columnCount(), 16);
        const int spid = TProcessGridModel::ColumnIndex("ProcessID");
        const int sql = TProcessGridModel::ColumnIndex("SQL");
        const int duration = TProcessGridModel::ColumnIndex("Duration");
        QCOMPARE(model->headerData(spid, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Process ID"));
        QCOMPARE(model->index(1, spid).data().toInt(), 62);
        QCOMPARE(model->index(1, duration).data().toString(), QStringLiteral("00:00:07"));
        QCOMPARE(model->index(2, sql).data().toString(),
                 QStringLiteral("update accounts set balance = 0 where id = 2"));

        // No process is selected until the grid view has a current index.
        QVERIFY(page_->SelectedProcess() == nullptr);
        page_->GridViewHistory()->setCurrentIndex(model->index(1, sql));
        QVERIFY(page_->SelectedProcess() != nullptr);
        QCOMPARE(page_->SelectedProcess()->spid, 62);

        // A recorded process offers its statement and nothing else.
        const QList<QAction*> popupItems = page_->PopupProcess()->actions();
        QCOMPARE(popupItems.size(), 1);
        QCOMPARE(popupItems.first()->objectName(), QStringLiteral("btnProcessDetails"));
        // Resetting the flag afterwards leaves the shared static setting as the other tests expect
        // it.
        TTrackForm::SetShowWithoutWaiting(true);
        const int shownBefore = TTrackForm::ShownCount();
        page_->btnProcessDetailsClick();
        QCOMPARE(TTrackForm::ShownCount(), shownBefore + 1);
        TTrackForm::SetShowWithoutWaiting(false);
    }

    // With the history file closed, the load reports one message box, which the queued Ok answers.
    // The scroll bar is disabled and the chart is empty.
    void aFileThatCannotBeReadIsReported() {
        history_->view.Close();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        ShowDay(March(9));
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(!page_->ScrollBar()->isEnabled());
        QCOMPARE(page_->Chart()->PointCount(), 0);
        MessageBox::clearShown();
        // The next load works again once the file is open.
        history_->view.Open(history_->Path());
        // Once the file is reopened, the date-change handler loads the 9th again, and its first
        // blocked page is 60.
        page_->cxBarEditItemChange();
        QCOMPARE(page_->ScrollBar()->value(), 60);
    }

private:
    // Builds a QDate from the year, month and day that DecodeDateTime returns for the moment.
    static QDate QDateFromMoment(TDateTime moment) {
        const DateTimeParts parts = DecodeDateTime(moment);
        return QDate(parts.year, parts.month, parts.day);
    }
};

QTEST_MAIN(HistoryPageTest)
#include "HistoryPageTest.moc"
