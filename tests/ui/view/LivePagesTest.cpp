// The process grid's merge of a snapshot and its cells; the live chart's axis, labels and colours.
#include <QApplication>
#include <QChart>
#include <QTest>

#include "view/live/LiveChart.h"
#include "view/live/ProcessGrid.h"
#include "view/live/ProcessGridModel.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// "57:1 60:2": processes by spid, each with a cpu value that tells two items of one spid apart.
TProcessList Processes(const QString& text) {
    // Each space-separated "spid:cpu" token becomes one item, so "57:1 60:2" gives spid 57 with
    // cpu 1 and then spid 60 with cpu 2. SkipEmptyParts makes "" an empty list, and the empty-grid
    // rows rely on that.
    TProcessList list;
    for (const QString& entry : text.split(' ', Qt::SkipEmptyParts)) {
        TProcessItem& item = list.Add();
        item.spid = entry.section(':', 0, 0).toInt();
        item.cpu = entry.section(':', 1, 1).toInt();
    }
    return list;
}

// Writes each row back in the same "spid:cpu" form that Processes reads, using the ProcessID and
// CPU cells. A grid can then be compared directly with the text that filled it, and an empty model
// gives "".
QString Rows(const TProcessGridModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << QStringLiteral("%1:%2").arg(model.CellText(row, "ProcessID"),
                                            model.CellText(row, "CPU"));
    return rows.join(' ');
}

}  // namespace

class LivePagesTest : public QObject {
    Q_OBJECT

private slots:
    // The grid is filled with "before" and then merged with "snapshot". The cpu value shows which
    // item's values a row ended up with.
    void mergeKeepsRowsInPlace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("after");
        QTest::newRow("new processes appended in snapshot order") << "" << "5:0 3:0 9:0"
                                                                  << "5:0 3:0 9:0";
        // Spids 3, 5 and 9 keep their old order even though the snapshot lists 9 first. Each of
        // them takes cpu 1 from the snapshot, and 7 goes below them.
        QTest::newRow("kept rows keep their places, newcomers at the bottom")
            << "3:0 5:0 9:0" << "9:1 7:1 3:1 5:1" << "3:1 5:1 9:1 7:1";
        QTest::newRow("rows of processes that left go") << "3:0 5:0 9:0 11:0" << "5:2 11:2"
                                                        << "5:2 11:2";
        QTest::newRow("an empty snapshot empties the grid") << "3:0 5:0" << "" << "";
        // Spid 4 appears twice. It gets one row, placed where it first appears (ahead of 8), and
        // holds cpu 2 from the later item.
        QTest::newRow("two items of one process share a row with the later values")
            << "" << "4:1 8:0 4:2" << "4:2 8:0";
        // Spid 4 stays above 6 as in the old grid, and its row takes cpu 2 from the last of its
        // two items.
        QTest::newRow("a repeated process already in the grid") << "4:0 6:0" << "6:1 4:1 4:2"
                                                                << "4:2 6:1";
        QTest::newRow("everything replaced") << "1:0 2:0" << "3:0 4:0" << "3:0 4:0";
    }

    // Comparing right after the first fill checks that a merge into an empty model gives the input
    // back unchanged, before the real merge is checked.
    void mergeKeepsRowsInPlace() {
        QFETCH(QString, before);
        QFETCH(QString, snapshot);
        QFETCH(QString, after);
        TProcessGridModel model;
        model.FillProcessGrid(Processes(before));
        QCOMPARE(Rows(model), before);
        model.FillProcessGrid(Processes(snapshot));
        QCOMPARE(Rows(model), after);
    }

    void selectionStaysOnItsProcessAcrossMerges() {
        TProcessGridModel model;
        TProcessGrid grid(&model);
        model.FillProcessGrid(Processes("3:0 5:0 9:0"));
        grid.selectRow(1);  // process 5
        model.FillProcessGrid(Processes("5:1 9:1 12:1"));
        // Spid 3 left the grid, so process 5 moves up from row 1 to row 0 and the selection
        // follows it.
        QCOMPARE(grid.SelectedRow(), 0);
        QCOMPARE(model.CellText(grid.SelectedRow(), "ProcessID"), QStringLiteral("5"));
        model.FillProcessGrid(Processes("9:2 12:2"));
        QCOMPARE(grid.SelectedRow(), -1);  // its process left: no other row takes its place
        QVERIFY(!grid.currentIndex().isValid());
    }

    // One item blocks nothing and the other names it in blocked and blockname. The test checks the
    // Graph column's role data, the duration wrap, the date format without milliseconds, a 64-bit
    // counter and two header captions.
    void cellsOfHeadBlockerAndBlockedProcess() {
        TProcessList list;
        TProcessItem& head = list.Add();
        head.spid = 57;
        head.hostname = "APP01";
        head.dt = 90000;  // hours wrap at 24
        head.last_batch = EncodeDateTime({2024, 3, 9, 14, 5, 7, 600});
        TProcessItem& blocked = list.Add();
        blocked.spid = 61;
        blocked.blocked = 57;
        blocked.blockname = "APP01 (57)";
        // 3725 seconds is 1 hour, 2 minutes and 5 seconds, which is shown as "01:02:05".
        blocked.dt = 3725;
        // Five billion is beyond the range of a 32-bit int, so the cell must show the full 64-bit
        // value.
        blocked.physical_io = 5'000'000'000;
        TProcessGridModel model;
        model.FillProcessGrid(list);

        QCOMPARE(model.columnCount(), 16);
        const int graph = TProcessGridModel::ColumnIndex("Graph");
        QCOMPARE(graph, 0);
        // The test expects UserRole 0 for the item with no blocked value and 1 for the item whose
        // blocked is set.
        QCOMPARE(model.index(0, graph).data(Qt::UserRole).toInt(), 0);
        QCOMPARE(model.index(1, graph).data(Qt::UserRole).toInt(), 1);
        // The Graph cell shows an icon and no text.
        QVERIFY(!model.index(0, graph).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(model.index(0, graph).data(Qt::DisplayRole).toString().isEmpty());
        QCOMPARE(model.CellText(0, "Blocked"), QString());
        QCOMPARE(model.CellText(1, "Blocked"), QStringLiteral("APP01 (57)"));
        QCOMPARE(model.CellText(0, "Duration"), QStringLiteral("01:00:00"));
        QCOMPARE(model.CellText(1, "Duration"), QStringLiteral("01:02:05"));
        // The 600 milliseconds of last_batch do not appear in the cell.
        QCOMPARE(model.CellText(0, "LastBatch"), QStringLiteral("2024-03-09 14:05:07"));
        QCOMPARE(model.CellText(1, "PhysicalIO"), QStringLiteral("5000000000"));
        // Column 1 is headed "Process ID", and column 15, the last of the 16, is headed "SQL".
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Process ID"));
        QCOMPARE(model.headerData(15, Qt::Horizontal).toString(), QStringLiteral("SQL"));
    }

    // 86399 seconds is the last second of a day. 86400 and 90000 seconds are past 24 hours, and
    // they show only the hours left over within the day.
    void durationWrapsAtADay_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("last second of a day") << 86399 << "23:59:59";
        QTest::newRow("a whole day") << 86400 << "00:00:00";
        QTest::newRow("25 hours") << 90000 << "01:00:00";
    }

    void durationWrapsAtADay() {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        QCOMPARE(TProcessGridModel::FormatDuration(seconds), shown);
    }

    // A new chart holds 20 zero values labelled "00:00". Per AxisMaximumFor, a maximum of 3 keeps
    // the axis at 9.5, 12 lifts it to 19.5, and 25 gives 29.5.
    void axisFollowsTheLargestValueInView() {
        TLiveChart chart;
        chart.show();
        QCOMPARE(chart.Values(), QList<double>(20, 0.0));
        QCOMPARE(chart.Labels(), QStringList(20, QStringLiteral("00:00")));
        QCOMPARE(chart.AxisMaximum(), 9.5);
        chart.AddValue(3, QStringLiteral("10:01"));
        QCOMPARE(chart.AxisMaximum(), 9.5);
        chart.AddValue(12, QStringLiteral("10:03"));
        QCOMPARE(chart.AxisMaximum(), 19.5);
        chart.AddValue(3, QStringLiteral("10:05"));
        // After 12 is added it is the last of the 20 points. One more 3 and these 18 each move it
        // one place left, so at the end it is the first point.
        for (int i = 0; i < 18; ++i) {
            QCOMPARE(chart.AxisMaximum(), 19.5);  // the 12 is still in the window of 20 points
            chart.AddValue(3, QStringLiteral("10:07"));
        }
        QCOMPARE(chart.Values().first(), 12.0);
        QCOMPARE(chart.AxisMaximum(), 19.5);
        // This point pushes the 12 out of the window, and the axis falls back to 9.5. The last of
        // the startup "00:00" labels is gone too.
        chart.AddValue(3, QStringLiteral("10:07"));
        QCOMPARE(chart.Values().size(), 20);
        QVERIFY(!chart.Values().contains(12));
        QCOMPARE(chart.AxisMaximum(), 9.5);
        QVERIFY(!chart.Labels().contains(QStringLiteral("00:00")));
        QCOMPARE(chart.Labels().last(), QStringLiteral("10:07"));
        // A hidden chart catches up when it is shown again.
        chart.hide();
        chart.AddValue(25, QStringLiteral("10:09"));
        chart.show();
        QCOMPARE(chart.AxisMaximum(), 29.5);
        QCOMPARE(TLiveChart::AxisMaximumFor(10), 19.5);
        QCOMPARE(TLiveChart::AxisMaximumFor(1009.7), 1009.5);
    }

    // A chart 519 pixels wide hides its time labels, and one 520 wide shows them. QTRY waits
    // because the resize reaches the chart through events.
    void timeLabelsShowFrom520Pixels() {
        TLiveChart chart;
        chart.resize(519, 200);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QVERIFY(!chart.LabelsShown());
        chart.resize(520, 200);
        QTRY_VERIFY(chart.LabelsShown());
        // TimeLabel keeps the minutes and seconds, so 14:05:07 becomes "05:07".
        QCOMPARE(TLiveChart::TimeLabel(EncodeDateTime({2024, 3, 9, 14, 5, 7, 0})),
                 QStringLiteral("05:07"));
    }

    // With the light palette the plot area is white. The dark palette's Base colour (25, 25, 25)
    // becomes the plot background. QTRY waits for the palette change to be delivered, and the
    // light palette is restored so that later tests start from it.
    void coloursFollowTheDesktopTheme() {
        TLiveChart chart;
        const QPalette light = QApplication::palette();
        QCOMPARE(chart.chart()->plotAreaBackgroundBrush().color(), QColor(Qt::white));
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::Base, QColor(25, 25, 25));
        dark.setColor(QPalette::Button, QColor(50, 50, 50));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        QTRY_COMPARE(chart.chart()->plotAreaBackgroundBrush().color(), QColor(25, 25, 25));
        QApplication::setPalette(light);
        QTRY_COMPARE(chart.chart()->plotAreaBackgroundBrush().color(), QColor(Qt::white));
    }
};

QTEST_MAIN(LivePagesTest)
#include "LivePagesTest.moc"
