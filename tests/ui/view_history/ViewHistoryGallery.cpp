// Shows the History page (a day with blocking, a moment selected), the Alerts page and the
// details window with sample content and writes a PNG of each into the folder given as the first
// argument. Used to look at them at several scales.
#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <cmath>

#include "RecordedHistory.h"
#include "WidgetTestTools.h"
#include "view/history/AlertsPage.h"
#include "view/history/DateEditBox.h"
#include "view/history/HistoryPage.h"
#include "view/track/TrackForm.h"

using namespace quenvar;
using namespace quenvar::test;
using namespace quenvar::ui;

namespace {

// A page in a window with the view's toolbar above it, as the server view shows it.
QMainWindow* Framed(TViewPage* page) {
    auto* window = new QMainWindow;
    auto* toolbar = window->addToolBar(QStringLiteral("Reporting"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction* action : page->ToolbarActions())
        if (action)
            toolbar->addAction(action);
        else
            toolbar->addSeparator();
    window->setCentralWidget(page);
    window->resize(1000, 620);
    return window;
}

void RecordDay(RecordedHistory& history) {
    // Waves of blocking through the morning of 9 March, polled every 10 seconds.
    int spid = 51;
    for (int minute = 0; minute < 10; ++minute) {
        const int count = 2 + int(6 * std::fabs(std::sin(minute * 0.7)));
        for (int second = 0; second < 50; second += 10)
            history.Poll(count, At(9, 10, minute, second), spid);
        history.Poll(0, At(9, 10, minute, 55));
        spid += 10;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    RecordedHistory history;
    RecordDay(history);
    history.writer.WriteAlert("Process 62 (app01) has been blocked by process 61 for 30 seconds", 0,
                              "", At(9, 10, 2, 30));
    history.writer.WriteAlert("Process 73 (app01) has been blocked by process 71 for 30 seconds", 1,
                              "", At(9, 10, 3, 40));
    history.writer.WriteAlert("Process 94 (app01) has been blocked by process 91 for 30 seconds", 2,
                              "Failure sending mail: 550 5.7.1 relay access denied",
                              At(9, 10, 6, 10));

    auto* historyPage = new THistoryPage;
    historyPage->SetHistorySource([&] { return &history.view; });
    std::unique_ptr<QMainWindow> historyWindow(Framed(historyPage));
    historyWindow->show();
    historyPage->ShowMoment(At(9, 10, 2, 30));
    test::SaveWidgetShot(*historyWindow, folder, "history_page");

    auto* alertsPage = new TAlertsPage;
    alertsPage->SetHistorySource([&] { return &history.view; });
    std::unique_ptr<QMainWindow> alertsWindow(Framed(alertsPage));
    alertsPage->EnsureLoaded();
    alertsPage->GridViewAlert()->setCurrentCell(2, TAlertsPage::Message);
    test::SaveWidgetShot(*alertsWindow, folder, "alerts_page");

    TTrackForm::SetShowWithoutWaiting(true);
    TTrackForm form;
    form.ShowSQL(QStringLiteral("Process 61"),
                 QStringLiteral("-- nightly balance fix\n"
                                "BEGIN TRANSACTION\n"
                                "UPDATE dbo.accounts WITH (ROWLOCK)\n"
                                "   SET balance = balance - 42.50, note = N'it''s settled'\n"
                                " WHERE id = @id AND [last change] < '2024-03-09'\n"
                                "/* held open while the report runs */\n"
                                "WAITFOR DELAY '00:05:00'\n"
                                "COMMIT"));
    test::SaveWidgetShot(form, folder, "track_sql");
    alertsPage->btnAlertOpenClick();
    test::SaveWidgetShot(*alertsPage->TrackForm(), folder, "track_text");
    return 0;
}
