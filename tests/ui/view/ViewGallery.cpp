// Shows a server view fed with twenty polls of lively blocking and writes PNGs of its Monitor and
// Process Blocking pages (and a dark-palette Monitor page) into the folder given as the first
// argument. Used to look at them at several scales.
#include <QApplication>
#include <QHeaderView>
#include <QStyleFactory>
#include <QTest>

#include "platform/DateTime.h"
#include "view/InterfaceForm.h"
#include "view/live/ProcessBlockingPage.h"
#include "view/live/ProcessGrid.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Process 57 heads the blocking, and a changing number of processes wait on it. The count of
// waiting processes is 2 plus poll mod 9, plus 9 once poll passes 12. So poll 0 gives 2, poll 8
// gives 10, poll 13 gives 15 and poll 19 gives 12, and the charts rise and fall.
TProcessList Snapshot(int poll) {
    TProcessList list;
    const TDateTime now = NowLocal();
    auto add = [&](int spid, int blocked, const char* host, const char* program, int dt,
                   const char* sql) {
        TProcessItem& item = list.Add();
        item.spid = spid;
        item.blocked = blocked;
        item.hostname = host;
        item.program_name = program;
        item.dt = dt;
        // CPU, I/O and memory are derived from the spid so that the columns differ from row to
        // row.
        item.cpu = 120 * spid % 997;
        item.physical_io = 40 * spid;
        item.memusage = spid % 13 + 2;
        item.nt_username = "jdoe";
        item.login_time = now - 0.2;
        // dt is in seconds and is divided by 86400 to match the day unit that main also uses for
        // its two-second step.
        item.last_batch = now - dt / 86400.0;
        item.status = blocked ? "suspended" : "sleeping";
        item.dbname = "Sales";
        item.cmd = blocked ? "UPDATE" : "AWAITING COMMAND";
        item.sqlcommand = sql;
        if (blocked)
            item.blockname = std::string("APP01 (") + std::to_string(blocked) + ")";
    };
    add(57, 0, "APP01", "OrderEntry", 0, "begin tran update dbo.Orders set Status = 2 where OrderID = 4711");
    const int waiting = 2 + poll % 9 + (poll > 12 ? 9 : 0);
    // Waiting processes take spids from 60 upward. They alternate between two hosts and programs,
    // and their durations grow with the poll number.
    for (int i = 0; i < waiting; ++i)
        add(60 + i, 57, i % 2 ? "WEB02" : "REPORTS", i % 2 ? "Web Shop" : "SSRS", poll * 2 + i,
            "select * from dbo.Orders with (updlock) where CustomerID = @p1");
    return list;
}

// Waiting 200 ms lets pending layout and paint events run, so the grab captures the page as it is
// drawn after the last change.
void Save(QWidget& widget, const QString& path) {
    QTest::qWait(200);
    widget.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without a folder argument, the images go to /tmp.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    TInterfaceForm view;
    view.resize(900, 420);
    view.show();
    TDateTime time = NowLocal();
    // Twenty snapshots, each stamped two seconds after the one before, fill the live charts with a
    // history.
    for (int poll = 0; poll < 20; ++poll)
        view.ShowSnapshot(Snapshot(poll), time += 2.0 / 86400);
    view.ShowPage(TInterfaceForm::Monitor);
    Save(view, folder + "/view-monitor.png");
    view.ShowPage(TInterfaceForm::ProcessBlocking);
    // Row 1 is selected so that the blocking image shows a selected row.
    view.ProcessBlockingPage()->GridViewProcess()->selectRow(1);
    Save(view, folder + "/view-blocking.png");
    // The narrow size shows the Monitor page at a width where less room is left for it.
    view.resize(500, 300);
    view.ShowPage(TInterfaceForm::Monitor);
    Save(view, folder + "/view-monitor-narrow.png");

    // Only these five palette roles are set. The window goes back to 900 by 420 so the dark image
    // can be compared with the first one.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    QApplication::setPalette(dark);
    view.resize(900, 420);
    Save(view, folder + "/view-monitor-dark.png");
    return 0;
}
