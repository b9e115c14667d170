// The main window with its dialogs installed: adding a group and a server, editing the server and
// opening the options go through the real dialogs, answered as a user would.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "TempProfile.h"
#include "dialogs/AddGroupForm.h"
#include "dialogs/AddServerForm.h"
#include "dialogs/InstallDialogs.h"
#include "dialogs/OptionForm.h"
#include "engine/clock/EngineClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListFile.h"
#include "registry/MainActions.h"
#include "registry/MainForm.h"
#include "registry/ServerTreeView.h"
#include "simserver/SimServer.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Runs answer on the modal dialog that the next action opens; a dialog still open afterwards
// (a failed check) is cancelled, so that the test never hangs on it.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    // Queued with a zero delay, so it runs only once trigger() has entered the modal dialog's own
    // event loop. By then the dialog is the active modal widget.
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog)
            answer(dialog);
        // If the answer left the dialog open, for example after a failed QVERIFY inside it,
        // rejecting it ends the modal loop so that trigger() returns.
        if (auto* still = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            still->reject();
    });
}

}  // namespace

class InstallDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowsActionsOpenTheDialogs() {
        test::TempProfile profile;
        qsim::SimServer simulator;
        // Start returns the port it bound. The "address,port" text is what the dialog receives as
        // the server name and what the record later holds.
        const QString address = QStringLiteral("127.0.0.1,%1").arg(simulator.Start("127.0.0.1", 0));
        // Creates the login sa with password demo in the simulator, which the server dialog answer
        // below types in.
        simulator.Command("login add sa demo sysadmin");
        TOption options;
        options.AutoStart = false;
        Options.Replace(options);
        TMainForm form(EngineClock::System(), ServerListFilePath());
        MainFormDialogs dialogs;
        // The dialogs are installed into the MainFormDialogs value first, then moved into the
        // form.
        InstallDialogs(dialogs, &form, true);
        form.SetDialogs(std::move(dialogs));
        form.show();
        form.FirstActivation();
        const MainActions& actions = form.Actions();
        QVERIFY(actions.actAddGroup->isEnabled());
        QVERIFY(actions.actAddServer->isEnabled());
        QVERIFY(actions.actOption->isEnabled());

        bool seen = false;
        // Each answer is queued before its trigger, so the timer is pending when the modal dialog
        // starts.
        AnswerNextDialog([&seen](QWidget* dialog) {
            QVERIFY(qobject_cast<TAddGroupForm*>(dialog));
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("EditGroupName")),
                             QStringLiteral("Production"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ButtonOK")),
                              Qt::LeftButton);
            seen = true;
        });
        actions.actAddGroup->trigger();
        // seen proves the answer ran. Without a modal dialog the lambda would be skipped silently.
        QVERIFY(seen);
        TTreeNode* group = form.Tree().SelectedNode();
        QVERIFY(group);
        QCOMPARE(group->Text, std::string("Production"));

        seen = false;
        AnswerNextDialog([&seen, address](QWidget* dialog) {
            QVERIFY(qobject_cast<TAddServerForm*>(dialog));
            auto* groups = dialog->findChild<QComboBox*>(QStringLiteral("ComboBoxExGroup"));
            QCOMPARE(groups->currentText(), QStringLiteral("Production"));
            QTest::keyClicks(dialog->findChild<QComboBox*>(QStringLiteral("ComboBoxServerName")),
                             address);
            dialog->findChild<QRadioButton*>(QStringLiteral("RadioButtonSQLLogin"))->click();
            dialog->findChild<QLineEdit*>(QStringLiteral("EditLoginID"))->setText("sa");
            dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"))->setText("demo");
            dialog->findChild<QCheckBox*>(QStringLiteral("CheckBoxSavePassword"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")),
                              Qt::LeftButton);
            seen = true;
        });
        actions.actAddServer->trigger();
        QVERIFY(seen);
        QCOMPARE(form.Servers().Count(), 1);
        TServerInfo* server = form.Servers().Items(0);
        QCOMPARE(server->Settings.ServerName, address.toStdString());
        QCOMPARE(server->Settings.LoginName, std::string("sa"));
        // No packet size was entered, so the dialog's default of 4096 is stored.
        QCOMPARE(server->Settings.NetworkPacketSize, 4096);
        TTreeNode* serverNode = form.ServerNode(server);
        QVERIFY(serverNode);
        QCOMPARE(serverNode->Parent(), group);

        form.Tree().SelectNode(serverNode);
        // Edit becomes available only once the server has connected to the simulator and finished
        // refreshing. The long timeouts allow for the real connection.
        QTRY_VERIFY_WITH_TIMEOUT(server->State() == TServerState::Ready, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!server->Refreshing(), 20000);
        QTRY_VERIFY(actions.actEdit->isEnabled());
        seen = false;
        AnswerNextDialog([&seen](QWidget* dialog) {
            QVERIFY(qobject_cast<TAddServerForm*>(dialog));
            QVERIFY(
                !dialog->findChild<QComboBox*>(QStringLiteral("ComboBoxServerName"))->isEnabled());
            auto* alias = dialog->findChild<QLineEdit*>(QStringLiteral("EditAlias"));
            alias->setText(QStringLiteral("Nowhere"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")),
                              Qt::LeftButton);
            seen = true;
        });
        actions.actEdit->trigger();
        QVERIFY(seen);
        QCOMPARE(server->Settings.Alias, std::string("Nowhere"));
        // The node's text starts with the new alias.
        QVERIFY(serverNode->Text.rfind("Nowhere", 0) == 0);

        seen = false;
        AnswerNextDialog([&seen](QWidget* dialog) {
            auto* options = qobject_cast<TOptionForm*>(dialog);
            QVERIFY(options);
            // The options dialog opens on its first page. It is cancelled, so no option changes.
            QCOMPARE(options->PageIndex(), 0);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelButton")),
                              Qt::LeftButton);
            seen = true;
        });
        actions.actOption->trigger();
        QVERIFY(seen);
        Options.SetDefaults();
    }
};

QTEST_MAIN(InstallDialogsTest)
#include "InstallDialogsTest.moc"
