// The drop zone strip wired to the main window: its bands come from the window's servers, the
// window's hooks and "Monitor" button drive it, a double click brings the window back, and it
// closes only with the window's final step.
#include <QAction>
#include <QTest>
#include <algorithm>
#include <memory>

#include "TempProfile.h"
#include "dropzone/DropZoneInstaller.h"
#include "dropzone/SuspendForm.h"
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

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Servers whose password is not remembered wait for the user and never connect here; with a
// simulator's port the last one connects to it at the first activation.
void WriteServerList(const std::string& path, const std::vector<std::string>& aliases,
                     uint16_t connectingPort = 0) {
    // Every server gets port 1 and a password that is not remembered. When connectingPort is
    // nonzero, the entry whose alias equals the last alias also gets the simulator's port, a
    // password and short timeouts. All entries go under one group node before the tree is saved to
    // the given path.
    TTreeNodes nodes;
    TServerList servers;
    TTreeNode* group = nodes.AddChild(nullptr, "Production", TreeImage::Group);
    for (const std::string& alias : aliases) {
        TServerInfo* server = servers.Add(NewGuidString());
        server->Settings.ServerName = "127.0.0.1,1";
        server->Settings.AuthenticationMode = 1;
        server->Settings.LoginName = "sa";
        server->Settings.RememberPassword = false;
        server->Settings.Alias = alias;
        if (connectingPort != 0 && alias == aliases.back()) {
            server->Settings.ServerName = "127.0.0.1," + std::to_string(connectingPort);
            server->Settings.Password = "demo";
            server->Settings.RememberPassword = true;
            server->Settings.ConectionTimeOut = 3;
            server->Settings.ExecutionTimeOut = 10;
        }
        nodes.AddChild(group, server->DisplayName(), TreeImage::None, server);
    }
    TServerListFile(path).SaveServerListFile(nodes);
}

// Returns the Connecting flag of the first band with that display name. A name with no band also
// gives false, so an unknown name looks the same as an idle one.
bool Connecting(TMainForm& mainForm, const QString& name) {
    for (const TDropZoneBand& band : ServerBands(mainForm))
        if (band.DisplayName == name)
            return band.Connecting;
    return false;
}

}  // namespace

// init starts from default options and a three-server list, builds the main window on the system
// clock and installs the strip. cleanup releases the strip, then the window, then the profile.
class DropZoneInstallTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProfile> profile_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TSuspendForm> strip_;

    // Looks up the main window's Monitor action by object name. findChild returns null if no
    // action has that name.
    QAction* MonitorButton() { return mainForm_->findChild<QAction*>("actShowMonitorWindow"); }

private slots:
    void init() {
        profile_ = std::make_unique<test::TempProfile>();
        Options.Replace(TOption());
        WriteServerList(ServerListFilePath(), {"Alpha", "Beta", "Gamma"});
        mainForm_ = std::make_unique<TMainForm>(EngineClock::System(), ServerListFilePath());
        MainFormDialogs dialogs;
        // InstallDropZone adds the strip's hooks to dialogs, so it has to run before SetDialogs
        // takes them by move.
        strip_ = InstallDropZone(*mainForm_, dialogs);
        mainForm_->SetDialogs(std::move(dialogs));
    }

    void cleanup() {
        strip_.reset();
        mainForm_.reset();
        profile_.reset();
    }

    // Before FirstActivation loads the list, the strip is hidden and RowCount is -1. Afterwards
    // the three servers give three bands of 44 pixels each, in list order.
    void bandsFollowTheServerListOnceLoaded() {
        QVERIFY(!strip_->isVisible());
        QCOMPARE(strip_->RowCount(), -1);
        mainForm_->FirstActivation();
        QCOMPARE(strip_->RowCount(), 3);
        QCOMPARE(strip_->RowHeight(), 44);

        const QList<TDropZoneBand> bands = ServerBands(*mainForm_);
        QCOMPARE(bands.size(), 3);
        QCOMPARE(bands[0].DisplayName, QString("Alpha"));
        QCOMPARE(bands[2].DisplayName, QString("Gamma"));
        QVERIFY(!bands[1].Connecting);
        // A server not yet polled draws a flat line: its series holds zeros only.
        QVERIFY(std::all_of(bands[1].Values.begin(), bands[1].Values.end(),
                            [](double value) { return value == 0; }));
    }

    // The list is rewritten before FirstActivation loads it, so the window sees Alpha and Held.
    // The delay fault holds Held's connect long enough for its band to show Connecting. Alpha has
    // no remembered password, so it never tries to connect.
    void aServerBeingConnectedIsMarkedConnecting() {
        qsim::SimServer simulator;
        const uint16_t port = simulator.Start("127.0.0.1", 0);
        WriteServerList(ServerListFilePath(), {"Alpha", "Held"}, port);
        simulator.Command("fault delay 1 2000");  // the connect attempt waits on the server
        mainForm_->FirstActivation();
        QTRY_VERIFY_WITH_TIMEOUT(Connecting(*mainForm_, "Held"), 5000);
        QVERIFY(!Connecting(*mainForm_, "Alpha"));
        // The flag must clear once the delayed attempt ends, which is allowed up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!Connecting(*mainForm_, "Held"), 15000);
        mainForm_.reset();  // its servers end before the simulator
    }

    // The Monitor action's checked state follows the strip's visibility whichever side changes it:
    // the strip's own Hide action, a direct show(), or triggering the action.
    void monitorButtonAndHideFollowTheStrip() {
        mainForm_->FirstActivation();
        QVERIFY(MonitorButton()->isEnabled());
        MonitorButton()->trigger();
        QVERIFY(strip_->isVisible());
        QVERIFY(MonitorButton()->isChecked());

        strip_->findChild<QAction*>("btnHide")->trigger();
        QVERIFY(!strip_->isVisible());
        QVERIFY(!MonitorButton()->isChecked());

        strip_->show();
        QVERIFY(MonitorButton()->isChecked());
        MonitorButton()->trigger();
        QVERIFY(!strip_->isVisible());
    }

    void doubleClickBringsTheMainWindowBack() {
        mainForm_->FirstActivation();
        strip_->show();
        mainForm_->hide();
        // The double click lands inside the strip's body, and the hidden main window must come
        // back with its Open action checked.
        QTest::mouseDClick(strip_.get(), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_VERIFY(mainForm_->isVisible());
        QVERIFY(mainForm_->findChild<QAction*>("actOpenMainWindow")->isChecked());
    }

    // close() on the strip is refused while the program runs. After ExitProcedure finishes, the
    // strip is hidden and its Tag is 1, the value SuspendFormTest shows lets a close go through.
    void closesWithTheMainWindowsFinalStepOnly() {
        mainForm_->FirstActivation();
        strip_->show();
        QVERIFY(!strip_->close());
        QVERIFY(strip_->isVisible());
        mainForm_->ExitProcedure(true);
        QTRY_VERIFY(mainForm_->Finished());
        QVERIFY(!strip_->isVisible());
        QCOMPARE(strip_->Tag(), 1);
    }
};

QTEST_MAIN(DropZoneInstallTest)
#include "DropZoneInstallTest.moc"
