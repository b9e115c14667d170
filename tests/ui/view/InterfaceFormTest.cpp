// The server view against the simulator: toolbar and pages, the view's own history connection,
// Kill Process and Details on the live grid, and the live pages following a monitored server.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "TempProfile.h"
#include "engine/clock/EngineClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeImages.h"
#include "engine/servertree/TreeNodes.h"
#include "platform/Guid.h"
#include "registry/MainForm.h"
#include "simserver/SimServer.h"
#include "view/InterfaceForm.h"
#include "view/ServerLiveRecord.h"
#include "view/history/AlertsPage.h"
#include "view/live/LiveChart.h"
#include "view/live/ProcessBlockingPage.h"
#include "view/live/ProcessGrid.h"
#include "view/live/ProcessGridModel.h"
#include "windows/MessageBox.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Connects to the simulator with host and port in "host,port" form, SQL login sa/demo, and the
// password remembered so no prompt appears.
TConnectionProperties SimulatorSettings(uint16_t port) {
    TConnectionProperties settings;
    settings.ServerName = "127.0.0.1," + std::to_string(port);
    settings.AuthenticationMode = 1;
    settings.LoginName = "sa";
    settings.Password = "demo";
    settings.RememberPassword = true;
    settings.ConectionTimeOut = 3;
    settings.ExecutionTimeOut = 10;
    return settings;
}

// Two rows: row 0 is the head headSpid, and row 1 is blockedSpid, whose blocked field and
// blockname point at the head. BlockingSnapshot(57, 60) gives 57/APP01 and 60/WEB02 with blockname
// "APP01 (57)". Tests select row 0, so the head is what gets killed.
TProcessList BlockingSnapshot(int headSpid, int blockedSpid) {
    TProcessList list;
    TProcessItem& head = list.Add();
    head.spid = headSpid;
    head.hostname = "APP01";
    head.sqlcommand = "update dbo.Orders set Status = 2 where OrderID = 4711";
    TProcessItem& blocked = list.Add();
    blocked.spid = blockedSpid;
    blocked.blocked = headSpid;
    blocked.hostname = "WEB02";
    blocked.blockname = "APP01 (" + std::to_string(headSpid) + ")";
    return list;
}

// The value of one counter of the simulator's "stats" reply.
int Stat(qsim::SimServer& simulator, const std::string& name) {
    // The reply is split on spaces into name=value parts; a reply of "kill=1 logins=0" gives 1 for
    // "kill". An absent counter yields -1.
    const QString reply = QString::fromStdString(simulator.Command("stats"));
    for (const QString& part : reply.split(' '))
        if (part.startsWith(QString::fromStdString(name) + '='))
            return part.section('=', 1).toInt();
    return -1;
}

bool ProcessExists(qsim::SimServer& simulator, int spid) {
    // The trailing comma in the pattern keeps spid 5 from matching an entry for 57.
    return QString::fromStdString(simulator.Command("processes"))
        .contains(QStringLiteral("\"spid\":%1,").arg(spid));
}

// Closes the next modal window once it is up and returns its caption through title.
void CloseNextModal(QString* title) {
    // Polls every 20 ms because the caller is blocked inside the modal's event loop. The timer
    // deletes itself only after it has found and closed a modal, so title must outlive that
    // moment.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, title] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            *title = modal->windowTitle();
            modal->close();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

}  // namespace

class InterfaceFormTest : public QObject {
    Q_OBJECT

private:
    // cleanup resets these in reverse order: view, server, simulator, profile.
    std::unique_ptr<test::TempProfile> profile_;
    std::unique_ptr<qsim::SimServer> simulator_;
    std::unique_ptr<TServerInfo> server_;
    std::unique_ptr<TInterfaceForm> view_;

    TProcessBlockingPage* Blocking() const { return view_->ProcessBlockingPage(); }
    TProcessGrid* Grid() const { return Blocking()->GridViewProcess(); }
    QAction* PopupItem(const char* name) const {
        return Blocking()->PopupProcess()->findChild<QAction*>(name);
    }

private slots:
    void init() {
        profile_ = std::make_unique<test::TempProfile>();
        simulator_ = std::make_unique<qsim::SimServer>();
        // Port 0 lets the simulator pick a free port, which is then returned for the connection
        // settings.
        const uint16_t port = simulator_->Start("127.0.0.1", 0);
        simulator_->Command(R"(process add {"spid":57,"hostname":"APP01"})");
        simulator_->Command(R"(process add {"spid":60,"hostname":"WEB02"})");
        // The simulator's state (60 blocked by 57) matches BlockingSnapshot(57, 60), so kills of
        // 57 hit a real process.
        simulator_->Command("block 60 57");
        server_ = std::make_unique<TServerInfo>();
        server_->Settings = SimulatorSettings(port);
        view_ = std::make_unique<TInterfaceForm>();
        view_->SetServer(server_.get());
        view_->resize(800, 400);
        view_->show();
        // Boxes from earlier tests or setup are forgotten, so shown() counts only this test's
        // boxes.
        MessageBox::clearShown();
    }

    void cleanup() {
        // A kill still in flight must finish before the view and server it uses are destroyed.
        QTRY_VERIFY(!Blocking()->Killing());
        view_.reset();
        server_.reset();
        simulator_.reset();
        profile_.reset();
        MessageBox::clearShown();
    }

    void toolbarShowsOnlyThePageInFront() {
        // Pages before History show no toolbar. From History on, each page shows only its own
        // actions; null entries in a page's action list are skipped.
        for (int page = 0; page < TInterfaceForm::PageCount; ++page) {
            view_->ShowPage(page);
            QCOMPARE(view_->PageIndex(), page);
            const bool barShown = page >= TInterfaceForm::History;
            QCOMPARE(view_->Toolbar()->isVisibleTo(view_.get()), barShown);
            if (!barShown)
                continue;
            for (int owner = TInterfaceForm::History; owner < TInterfaceForm::PageCount; ++owner)
                for (QAction* action : view_->Page(owner)->ToolbarActions())
                    if (action)
                        QCOMPARE(action->isVisible(), owner == page);
        }
        // Selecting the page in front again changes nothing but the toolbar.
        view_->UpdateToolbar(TInterfaceForm::Monitor);
        QVERIFY(!view_->Toolbar()->isVisibleTo(view_.get()));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void historyConnectionOpensWithThePagesThatReadIt() {
        // ProcessBlocking does not read history, so the connection stays closed until Reporting or
        // Alerts is shown.
        view_->ShowPage(TInterfaceForm::ProcessBlocking);
        QVERIFY(!view_->ViewHistoryOpen());
        view_->ShowPage(TInterfaceForm::Reporting);
        QVERIFY(view_->ViewHistoryOpen());
        view_->CloseHistory();
        QVERIFY(!view_->ViewHistoryOpen());
        view_->ShowPage(TInterfaceForm::Alerts);
        QVERIFY(view_->ViewHistoryOpen());
        view_->CloseHistory();

        // A file that is no history database: an error box, and the page stays where it was.
        view_->ShowPage(TInterfaceForm::ProcessBlocking);
        QFile file(
            QString::fromStdString(TServerInfo::HistoryFileName(server_->Settings.ServerName)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database, not at all");
        file.close();
        // Pre-answers the error box expected when the garbage file fails to open as a history
        // database.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        view_->ShowPage(TInterfaceForm::History);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QCOMPARE(view_->PageIndex(), int(TInterfaceForm::ProcessBlocking));
        QVERIFY(!view_->ViewHistoryOpen());
    }

    void alertsPageJumpsAndAsksForItsOptions() {
        QList<int> optionsPages;
        // The callback captures optionsPages by reference; the Alerts page asks for options page
        // 3.
        view_->OpenOptions = [&](int page) { optionsPages.append(page); };
        view_->ShowPage(TInterfaceForm::Alerts);
        emit view_->AlertsPage()->SettingRequested();
        QCOMPARE(optionsPages, QList<int>{3});
        // A jump to a moment switches to History, which opens the history connection.
        emit view_->AlertsPage()->JumpToMoment(NowLocal());
        QCOMPARE(view_->PageIndex(), int(TInterfaceForm::History));
        QVERIFY(view_->ViewHistoryOpen());
    }

    // Columns: the head spid put in row 0, the answer to the confirmation, the expected simulator
    // kill count, and a substring of the expected error box. Spid 99 is unknown to the simulator,
    // so the kill is sent and the server's error is shown.
    void killProcess_data() {
        QTest::addColumn<int>("selectedSpid");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("kills");
        QTest::addColumn<QString>("error");
        QTest::newRow("Yes ends the selected process") << 57 << int(QMessageBox::Yes) << 1 << "";
        QTest::newRow("No sends nothing") << 57 << int(QMessageBox::No) << 0 << "";
        QTest::newRow("a process that has ended shows the server's message")
            << 99 << int(QMessageBox::Yes) << 1 << "Process ID 99 is not an active process ID.";
    }

    void killProcess() {
        QFETCH(int, selectedSpid);
        QFETCH(int, answer);
        QFETCH(int, kills);
        QFETCH(QString, error);
        view_->ShowPage(TInterfaceForm::ProcessBlocking);
        view_->ShowSnapshot(BlockingSnapshot(selectedSpid, 60));
        Grid()->selectRow(0);
        // Resets the counters so Stat reads only what this kill caused.
        simulator_->Command("stats reset");
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        // Answers are consumed in order: the confirmation first, then Ok for the error box when
        // one is expected.
        if (!error.isEmpty())
            MessageBox::setNextAnswer(QMessageBox::Ok);

        PopupItem("btnKillProcess")->trigger();
        // The kill runs off the UI thread, so the test waits up to 15000 ms for it to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!Blocking()->Killing(), 15000);

        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Question);
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral("Do you want to kill %1 Process ID?").arg(selectedSpid));
        QCOMPARE(Stat(*simulator_, "kill"), kills);
        // Answering No must not even log in, so the connection is made only after confirmation.
        if (kills == 0)
            QCOMPARE(Stat(*simulator_, "logins"), 0);
        // Process 57 survives unless it was the target and the kill succeeded; row 3 targets 99,
        // so 57 remains.
        QCOMPARE(ProcessExists(*simulator_, 57), !(kills == 1 && error.isEmpty()));
        QCOMPARE(MessageBox::shown().size(), error.isEmpty() ? 1 : 2);
        if (!error.isEmpty()) {
            QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Error);
            QVERIFY2(MessageBox::shown().last().text.contains(error),
                     qPrintable(MessageBox::shown().last().text));
        }
        // The grid is not touched by the kill: the process leaves it with the next poll.
        QCOMPARE(Blocking()->ProcessModel()->rowCount(), 2);
    }

    void killWaitsForTheServerOffTheUiThread() {
        view_->ShowSnapshot(BlockingSnapshot(57, 60));
        Grid()->selectRow(0);
        // Makes the simulator slow to answer, so the kill is still pending when trigger() returns.
        simulator_->Command("fault delay 1 1500");
        MessageBox::setNextAnswer(QMessageBox::Yes);
        PopupItem("btnKillProcess")->trigger();
        // The call came back before the server answered; meanwhile the view is inert.
        QVERIFY(Blocking()->Killing());
        auto* pages = view_->findChild<QStackedWidget*>("PageControl");
        QVERIFY(!pages->isEnabled());
        QCOMPARE(view_->cursor().shape(), Qt::BusyCursor);
        // The second trigger must be ignored: the kill count stays 1 and only one question box
        // appears.
        PopupItem("btnKillProcess")->trigger();  // a second kill is not started meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(!Blocking()->Killing(), 15000);
        QVERIFY(pages->isEnabled());
        QCOMPARE(view_->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(Stat(*simulator_, "kill"), 1);
        QCOMPARE(MessageBox::shown().size(), 1);
    }

    void detailsAndPopupNeedASelectedRow() {
        view_->ShowPage(TInterfaceForm::ProcessBlocking);
        view_->ShowSnapshot(BlockingSnapshot(57, 60));

        // No selected row: no popup, no details window.
        emit Grid()->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(!Blocking()->PopupProcess()->isVisible());
        PopupItem("btnProcessDetails")->trigger();
        QVERIFY(!QApplication::activeModalWidget());

        Grid()->selectRow(0);
        emit Grid()->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY(Blocking()->PopupProcess()->isVisible());
        QVERIFY(PopupItem("btnKillProcess")->isVisible());
        QVERIFY(PopupItem("btnProcessDetails")->isVisible());
        Blocking()->PopupProcess()->hide();

        QString caption;
        // Armed before the trigger because the details window is modal and trigger() returns only
        // after it closes. Its caption is hostname(spid) plus " Last T-SQL", giving "APP01(57)
        // Last T-SQL".
        CloseNextModal(&caption);
        PopupItem("btnProcessDetails")->trigger();
        QCOMPARE(caption, QStringLiteral("APP01(57) Last T-SQL"));
    }

    void liveViewFollowsAMonitoredServer() {
        TOption options;
        // AutoStart with a refresh interval of 1 makes the main form start polling right after its
        // first activation.
        options.AutoStart = true;
        options.RefreshInterval = 1;
        Options.Replace(options);
        {
            TTreeNodes nodes;
            TServerList servers;
            TServerInfo* server = servers.Add(NewGuidString());
            server->Settings = server_->Settings;
            server->Settings.Alias = "Sales";
            nodes.AddChild(nodes.AddChild(nullptr, "Production", TreeImage::Group),
                           server->DisplayName(), TreeImage::None, server);
            TServerListFile(ServerListFilePath()).SaveServerListFile(nodes);
        }
        TMainForm form(EngineClock::System(), ServerListFilePath());
        form.show();
        form.FirstActivation();
        QTRY_COMPARE(form.Servers().Count(), 1);
        const TServerLiveRecord* record = form.LiveRecordOf(form.Servers().Items(0));
        QVERIFY(record);
        // The drop zone's first value reaches 2.0 while 60 is blocked by 57; after unblocking it
        // returns to 0.0.
        QTRY_COMPARE_WITH_TIMEOUT(record->DropZone().Values().front(), 2.0, 20000);

        // The view is built only now, after the polls: it starts from what they left.
        TInterfaceForm* view = form.ViewOf(form.Servers().Items(0));
        QVERIFY(view);
        TProcessGridModel* grid = view->ProcessBlockingPage()->ProcessModel();
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->CellText(0, "ProcessID"), QStringLiteral("57"));
        QCOMPARE(grid->CellText(1, "Blocked"), QStringLiteral("APP01 (57)"));
        QCOMPARE(view->ChartMonitor()->Values().last(), 2.0);

        simulator_->Command("unblock 60");
        // The grid empties only through the next poll, hence the timed wait.
        QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 0, 10000);
        QCOMPARE(view->ChartMonitor()->Values().last(), 0.0);
        QCOMPARE(record->DropZone().Values().front(), 0.0);
        // Monitoring is switched off before the main form goes out of scope at the end of the
        // test.
        form.Servers().Items(0)->SetMonitoring(false);
    }
};

QTEST_MAIN(InterfaceFormTest)
#include "InterfaceFormTest.moc"
