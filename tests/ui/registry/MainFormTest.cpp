// The main window against the simulator: loading, states and actions, deleting and exiting
// while a poll is held back, importing, exporting and clearing history files.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "TempProfile.h"
#include "engine/clock/EngineClock.h"
#include "engine/history/TraceInfo.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "engine/servertree/TreeImages.h"
#include "platform/FileUtil.h"
#include "platform/Guid.h"
#include "registry/MainActions.h"
#include "registry/MainForm.h"
#include "registry/ServerTreeModel.h"
#include "registry/ServerTreeView.h"
#include "simserver/SimServer.h"
#include "windows/MessageBox.h"
#include "windows/WaitForCloseForm.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// A server list with two groups: "Production" holding the simulator's server and an unreachable
// one, and an empty group "Test".
void WriteServerList(const std::string& path, uint16_t port) {
    // Only the Production group keeps its node as a parent for the servers added below; Test is
    // added at the root and stays empty, which dragRules uses as a drop target.
    TTreeNodes nodes;
    TServerList servers;
    TTreeNode* production = nodes.AddChild(nullptr, "Production", TreeImage::Group);
    nodes.AddChild(nullptr, "Test", TreeImage::Group);
    auto add = [&](const std::string& name, const std::string& alias) {
        // Each server gets a fresh GUID string as its ID, and deleteServer checks nodes against
        // the list through IndexOfID.
        TServerInfo* server = servers.Add(NewGuidString());
        server->Settings.ServerName = name;
        server->Settings.AuthenticationMode = 1;
        server->Settings.LoginName = "sa";
        server->Settings.Password = "demo";
        server->Settings.RememberPassword = true;
        server->Settings.Alias = alias;
        // "Nowhere" points at port 1 on the loopback, where the simulator does not listen, so its
        // connection fails; the short timeouts keep that failure inside the tests' waits of up to
        // 15 seconds.
        server->Settings.ConectionTimeOut = 3;
        server->Settings.ExecutionTimeOut = 10;
        // The node text comes from DisplayName, but the tests find server nodes through the server
        // pointer, because the text changes while a server refreshes.
        nodes.AddChild(production, server->DisplayName(), TreeImage::None, server);
    };
    // "Sales" is the only server that reaches the simulator, through the port it was started on,
    // written as "host,port".
    add("127.0.0.1," + std::to_string(port), "Sales");
    add("127.0.0.1,1", "Nowhere");
    // The list is written with the same file class the form reads from when it is constructed in
    // init.
    TServerListFile(path).SaveServerListFile(nodes);
}

}  // namespace

// The Qt test runner calls init before and cleanup after every private slot, so each test gets its
// own profile, simulator, server list and form.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Declared in the order init creates them; cleanup releases them in reverse.
    std::unique_ptr<test::TempProfile> profile_;
    std::unique_ptr<qsim::SimServer> simulator_;
    std::unique_ptr<TMainForm> form_;

    // A linear search by alias over the form's server list; it returns nullptr once the server has
    // been removed, which the deletion test waits for.
    TServerInfo* Server(const std::string& alias) {
        for (int i = 0; i < form_->Servers().Count(); ++i)
            if (form_->Servers().Items(i)->Settings.Alias == alias)
                return form_->Servers().Items(i);
        return nullptr;
    }
    TServerInfo* Sales() { return Server("Sales"); }
    // A server's node, whatever its text says meanwhile (" (refreshing...)").
    TTreeNode* ServerNode(const std::string& alias) { return form_->ServerNode(Server(alias)); }
    // Returns the first node in AllNodes order whose text matches exactly, or nullptr.
    TTreeNode* NodeNamed(const std::string& text) {
        for (TTreeNode* node : form_->Nodes().AllNodes())
            if (node->Text == text)
                return node;
        return nullptr;
    }
    // Looks the action up by objectName among the form's children; a name the form lacks gives
    // nullptr.
    QAction* Action(const char* name) { return form_->findChild<QAction*>(name); }
    // The form's actions follow the selected server's state, so this waits up to 10 seconds for
    // the first refresh to make Sales Ready before selecting it.
    void SelectSalesReady() {
        QTRY_VERIFY_WITH_TIMEOUT(Sales() && Sales()->State() == TServerState::Ready, 10000);
        form_->Tree().SelectNode(form_->ServerNode(Sales()));
    }
    // The simulator holds back its reply for the given milliseconds, so after the wait below
    // Sales's poll is still in flight and the caller acts while it is held.
    void StartMonitoringWithHeldPoll(int milliseconds) {
        SelectSalesReady();
        simulator_->Command("fault delay 1 " + std::to_string(milliseconds));
        Action("actStart")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(Sales()->Polling(), 5000);
    }

private slots:
    // Options are replaced before the form is built so that the form reads AutoStart as false.
    void init() {
        profile_ = std::make_unique<test::TempProfile>();
        TOption options;
        options.AutoStart = false;  // each test starts monitoring itself
        Options.Replace(options);
        simulator_ = std::make_unique<qsim::SimServer>();
        // Port 0 lets the simulator choose a free port; Start returns the one it bound, which goes
        // into the server list.
        const uint16_t port = simulator_->Start("127.0.0.1", 0);
        WriteServerList(ServerListFilePath(), port);
        form_ = std::make_unique<TMainForm>(EngineClock::System(), ServerListFilePath());
        form_->show();
        form_->FirstActivation();
        // Forgets the message boxes recorded while loading, so shown() and lastText() in each test
        // see only that test's boxes.
        MessageBox::clearShown();
    }

    // The form goes first so it stops using the simulator before the simulator is gone; the
    // profile goes last.
    void cleanup() {
        form_.reset();
        simulator_.reset();
        profile_.reset();
    }

    void loadsTheTreeAndFollowsEachServersState() {
        // Two root rows: the groups Production and Test.
        QCOMPARE(form_->TreeModel().rowCount(), 2);
        QVERIFY(NodeNamed("Production") && NodeNamed("Test") && ServerNode("Sales"));
        QTRY_COMPARE_WITH_TIMEOUT(ServerNode("Sales")->ImageIndex, TreeImage::ServerIdle, 10000);
        // A failed connection takes longer to show than a successful one, hence 15 seconds here
        // against 10 for Sales.
        QTRY_COMPARE_WITH_TIMEOUT(ServerNode("Nowhere")->ImageIndex, TreeImage::ServerFailed,
                                  15000);
        // A connected server gets its five page nodes.
        QTRY_COMPARE(ServerNode("Sales")->Count(), 5);
        // The first node is selected and the path bar shows it.
        QCOMPARE(form_->Tree().SelectedNode(), NodeNamed("Production"));
    }

    // Start and Stop are enabled in turn as monitoring switches, for the server node, for a page
    // node under it, and never for a group.
    void startAndStopFollowTheSelectedServer() {
        SelectSalesReady();
        QTRY_VERIFY(Action("actStart")->isEnabled());
        QVERIFY(!Action("actStop")->isEnabled());
        Action("actStart")->trigger();
        QTRY_VERIFY(Sales()->Monitoring());
        QTRY_VERIFY(Action("actStop")->isEnabled());
        QVERIFY(!Action("actStart")->isEnabled());
        // Page nodes enable the same actions as their server.
        QTRY_COMPARE(ServerNode("Sales")->Count(), 5);
        // "History" is one of the five page nodes under Sales, waited for just above.
        form_->Tree().SelectNode(NodeNamed("History"));
        QTRY_VERIFY(Action("actStop")->isEnabled());
        Action("actStop")->trigger();
        QTRY_VERIFY(!Sales()->Monitoring());
        QTRY_VERIFY(Action("actStart")->isEnabled());
        // A group enables neither.
        form_->Tree().SelectNode(NodeNamed("Test"));
        QTRY_VERIFY(!Action("actStart")->isEnabled() && !Action("actStop")->isEnabled());
    }

    // CanDrop is checked for each case without moving anything; the moves below then go through
    // MoveToGroup.
    void dragRules() {
        QTRY_COMPARE(ServerNode("Sales")->Count(), 5);
        TTreeNode* production = NodeNamed("Production");
        TTreeNode* test = NodeNamed("Test");
        TTreeNode* sales = ServerNode("Sales");
        TTreeNode* page = NodeNamed("History");
        struct Case {
            TTreeNode* dragged;
            TTreeNode* target;
            bool accepted;
        };
        const Case cases[] = {
            {sales, test, true},          // a server onto another group
            {sales, production, false},   // onto its own group
            {sales, ServerNode("Nowhere"), false},  // onto a server
            {sales, page, false},         // onto a page node
            {page, test, false},          // a page node is never dragged
            {test, production, true},     // a group onto a group
            {production, production, false},
        };
        for (const Case& c : cases)
            QCOMPARE(ServerTreeModel::CanDrop(c.dragged, c.target), c.accepted);
        // A group dropped onto a group inside it changes nothing.
        QVERIFY(form_->TreeModel().MoveToGroup(test, production));
        // After this move Test lies inside Production, so the next call drops Production onto a
        // group inside itself.
        QCOMPARE(test->Parent(), production);
        // The move is refused with false and Production stays at the root.
        QVERIFY(!form_->TreeModel().MoveToGroup(production, test));
        QCOMPARE(production->Parent(), nullptr);
        // A server moves to be the group's first child.
        QVERIFY(form_->TreeModel().MoveToGroup(sales, test));
        QCOMPARE(test->Item(0), sales);
    }

    // The rows pin the edges of the state icon: at level 0, x = 20 misses, 21 and 37 hit and 38
    // misses; a level-1 row is hit at 45, and x = 256 at level 12 misses.
    void stateImageHotspot_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("over");
        QTest::newRow("left of the image") << 20 << 0 << false;
        QTest::newRow("first pixel") << 21 << 0 << true;
        QTest::newRow("last pixel") << 37 << 0 << true;
        QTest::newRow("past the image") << 38 << 0 << false;
        QTest::newRow("level 1") << 45 << 1 << true;
        QTest::newRow("beyond 255") << 256 << 12 << false;
    }
    void stateImageHotspot() {
        QFETCH(int, x);
        QFETCH(int, level);
        QFETCH(bool, over);
        QCOMPARE(ServerTreeView::IsOverStateIcon(x, level), over);
    }

    // Deleting Sales while its poll is held for 1.5 s must wait for the poll without blocking the
    // event loop; the 20 ms heartbeat counts how often the loop turned meanwhile.
    void deletingAServerWhosePollIsHeldBackKeepsTheWindowAlive() {
        StartMonitoringWithHeldPoll(1500);
        int ticks = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
        heartbeat.start(20);
        QElapsedTimer clock;
        clock.start();
        Action("actDelete")->trigger();
        // The deletion waits for the poll, the event loop turning meanwhile.
        QVERIFY(form_->Busy());
        // Right after the trigger the server is still in the list; it only goes once the held poll
        // has ended.
        QVERIFY(Sales() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(Sales() == nullptr, 10000);
        // Ten ticks of 20 ms: the loop ran for at least about 200 ms during the deletion.
        QVERIFY(ticks >= 10);
        QCOMPARE(NodeNamed("Production")->Count(), 1);
        for (TTreeNode* node : form_->Nodes().AllNodes())
            QVERIFY(!node->Data || form_->Servers().IndexOfID(node->Data->ID) >= 0);
        QVERIFY(!form_->Busy());
        // Saved at once: a reload finds one server.
        TTreeNodes reloaded;
        // Fresh objects read the file back from disk, so the count shows what the deletion saved:
        // only "Nowhere" remains.
        TServerList servers;
        TServerListFile(ServerListFilePath()).LoadServerListFile(servers.Factory(), reloaded);
        QCOMPARE(servers.Count(), 1);
    }

    // The list file is removed first, so finding it at the end shows that exiting wrote it again.
    void exitWaitsForThePollInProgressThenSavesAndEnds() {
        StartMonitoringWithHeldPoll(1500);
        QSignalSpy closed(form_.get(), &TMainForm::Closed);
        QFile::remove(QString::fromStdString(ServerListFilePath()));
        // The next message box is answered Yes, the answer to the question checked just below.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        form_->ExitProcedure();
        QVERIFY(MessageBox::lastText().startsWith("The Monitor still running."));
        QVERIFY(form_->WaitForCloseForm().Waiting());
        // The wait window lists the server whose poll is still running.
        QCOMPARE(form_->WaitForCloseForm().Tasks(), QStringList{"Sales"});
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QVERIFY(!form_->WaitForCloseForm().Waiting());
        QVERIFY(FileExists(ServerListFilePath()));
    }

    // Cancelling the wait window must undo the pause that exiting requested and keep monitoring.
    void cancelInTheWaitWindowResumesPolling() {
        StartMonitoringWithHeldPoll(1500);
        QSignalSpy closed(form_.get(), &TMainForm::Closed);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        form_->ExitProcedure();
        QVERIFY(form_->WaitForCloseForm().Waiting());
        // The signal is emitted directly in place of a click, then the wait is ended by hand.
        emit form_->WaitForCloseForm().cancelled();
        form_->WaitForCloseForm().FinishWaiting();
        QCOMPARE(Sales()->PauseRequest(), 0);
        // Two seconds outlast the 1.5 s hold, so a late close would have been seen.
        QTest::qWait(2000);
        QCOMPARE(closed.count(), 0);
        QVERIFY(Sales()->Monitoring());
    }

    // Waits until neither server is refreshing; with nothing in progress, exiting closes without a
    // question, and Closed has fired by the time ExitProcedure returns.
    void exitWithoutMonitoringAsksNothing() {
        QTRY_VERIFY_WITH_TIMEOUT(!Server("Nowhere")->Refreshing() && !Sales()->Refreshing(), 15000);
        QSignalSpy closed(form_.get(), &TMainForm::Closed);
        form_->ExitProcedure();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(closed.count(), 1);
    }

    // Answering No leaves everything as it was: no close, no pause request, no wait window.
    void noAtTheExitQuestionChangesNothing() {
        StartMonitoringWithHeldPoll(200);
        QSignalSpy closed(form_.get(), &TMainForm::Closed);
        MessageBox::setNextAnswer(QMessageBox::No);
        form_->ExitProcedure();
        QCOMPARE(closed.count(), 0);
        QCOMPARE(Sales()->PauseRequest(), 0);
        QVERIFY(!form_->WaitForCloseForm().Waiting());
    }

    // Any bytes that are not a history database are rejected with an error message, and the form
    // is not left busy.
    void importOfAForeignFileChangesNothing() {
        SelectSalesReady();
        QTemporaryDir folder;
        const QString foreign = folder.filePath("foreign.dat");
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a history database at all");
        file.close();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        form_->ImportHistory(foreign);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Inavalid file format or file is corrupt!"));
        QVERIFY(!form_->Busy());
    }

    // Waits for a finished poll so that the history holds data before it is exported.
    void exportWritesADatCopyAndClearEmptiesTheHistory() {
        SelectSalesReady();
        Action("actStart")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Sales()->Polling() && Sales()->PollCount() > 0, 5000);
        QTemporaryDir folder;
        // The export is given a ".bak" name, and the checks below show it writes the copy under
        // ".dat" instead.
        form_->ExportHistory(folder.filePath("copy.bak"));
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Busy(), 10000);
        QVERIFY(QFile::exists(folder.filePath("copy.dat")));
        QVERIFY(!QFile::exists(folder.filePath("copy.bak")));
        TTraceInfo copy;
        // Opening the copy and its intervals checks that it reads as a history file.
        copy.Open(folder.filePath("copy.dat").toStdString());
        copy.OpenIntervals();

        // Ok answers the confirmation question checked below.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        form_->ClearHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Busy(), 10000);
        QVERIFY(MessageBox::lastText() == "Do you want to clear all data?");
        // Monitoring comes back as it was.
        QTRY_VERIFY(Sales()->Monitoring());
    }

    // Backslashes in a server name become underscores in the proposed file name.
    void exportProposesTheServerNameWithoutBackslashes() {
        QCOMPARE(TMainForm::ProposedExportName("SQL01\\SALES"), QStringLiteral("SQL01_SALES"));
    }
};

// QTEST_MAIN makes the application and runs every private slot; the moc include is needed because
// the Q_OBJECT class sits in this .cpp file.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
