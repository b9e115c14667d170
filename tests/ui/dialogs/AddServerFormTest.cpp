// The server dialog: defaults, the OK checks in their order, the copy to the record
// with its fall-backs, edit mode, the number fields, the server name list from a real SQL Server
// Browser responder (the simulator's, on loopback) and the help topic.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <memory>

#include "WidgetTestTools.h"
#include "dialogs/AddServerForm.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/NumberFieldFilter.h"
#include "dialogs/ServerNameComboBox.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/servertree/TreeImages.h"
#include "engine/servertree/TreeNodes.h"
#include "engine/sqlserver/ServerDiscovery.h"
#include "simserver/SimServer.h"
#include "windows/MessageBox.h"

using namespace quenvar;
using namespace quenvar::ui;

// Fixture for the server dialog tests: one group tree and one server list are built once in
// initTestCase and shared by every test function, while each test builds and drops its own dialog.
class AddServerFormTest : public QObject {
    Q_OBJECT

private:
    // Shared tree: Production with its child Europe, Test at the root, and the server node sql01
    // under Production.
    TTreeNodes nodes_;
    // Held by pointer so that it is created in initTestCase and released in cleanupTestCase,
    // instead of living as long as the fixture object.
    std::unique_ptr<TServerList> servers_;
    TTreeNode* production_ = nullptr;
    TTreeNode* europe_ = nullptr;
    TTreeNode* test_ = nullptr;
    // The registered server "sql01". Its node lies under Production, so a dialog opened on it
    // preselects that group.
    TTreeNode* sql01Node_ = nullptr;
    TServerInfo* sql01_ = nullptr;

    // Every widget is looked up by object name, so these tests depend on the dialog keeping the
    // names used here.
    template <typename T>
    static T* Child(QWidget& form, const char* name) {
        return test::RequiredChild<T>(form, name);
    }
    static QLineEdit* Edit(QWidget& form, const char* name) { return Child<QLineEdit>(form, name); }
    // A real mouse click, so that OK runs through the button's clicked handler just as a user's
    // click would.
    static void ClickOk(QWidget& form) {
        QTest::mouseClick(Child<QPushButton>(form, "OkButton"), Qt::LeftButton);
    }

    // A new dialog initialised for adding with the server node selected, and shown.
    std::unique_ptr<TAddServerForm> NewAddForm(TTreeNode* selected) {
        // Shown and made the active window, so that the later key clicks reach it and the focus
        // and visibility checks have meaning.
        auto form = std::make_unique<TAddServerForm>();
        form->InitForAdding(*servers_, nodes_, selected);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }

private slots:
    void initTestCase() {
        // An English (US) locale fixes the thousands separator to a comma, which the "8,192" and
        // "1,029" expectations rely on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TServerNameComboBox::SetLoopbackOnly(true);  // whatever opens a list asks 127.0.0.1 only
        servers_ = std::make_unique<TServerList>();
        // The order of these AddChild calls gives the group combo its order: Production, Europe
        // (indented under it), then Test.
        production_ = nodes_.AddChild(nullptr, "Production", TreeImage::Group);
        europe_ = nodes_.AddChild(production_, "Europe", TreeImage::Group);
        test_ = nodes_.AddChild(nullptr, "Test", TreeImage::Group);
        // Giving this entry the name "sql01" is what the duplicate-name check in okChecks and
        // copyToRecord's rows compare against.
        sql01_ = servers_->Add("{00000000-0000-0000-0000-000000000001}");
        sql01_->Settings.ServerName = "sql01";
        sql01Node_ = nodes_.AddChild(production_, "sql01", TreeImage::None, sql01_);
    }
    // Runs before every test function and every data row, so counts such as shown().size() == 1
    // see only the boxes of the current case.
    void init() { MessageBox::clearShown(); }
    void cleanupTestCase() { servers_.reset(); }

    void newDialogOffersTheDefaultsAndTheSelectedServersGroup() {
        auto form = NewAddForm(sql01Node_);
        QCOMPARE(form->windowTitle(), QStringLiteral("Add SQL Server"));
        QVERIFY(Child<QRadioButton>(*form, "RadioButtonWinLogin")->isChecked());
        QVERIFY(!Edit(*form, "EditLoginID")->isEnabled());
        QVERIFY(!Edit(*form, "EditPassword")->isEnabled());
        QVERIFY(!Child<QCheckBox>(*form, "CheckBoxSavePassword")->isEnabled());
        QCOMPARE(Child<QComboBox>(*form, "ComboBoxProtocol")->currentText(),
                 QStringLiteral("<Default>"));
        QCOMPARE(Edit(*form, "EditPacketSize")->text(), QStringLiteral("4096"));
        QCOMPARE(Edit(*form, "EditConnectionTimeOut")->text(), QStringLiteral("15"));
        QCOMPARE(Edit(*form, "EditExecutionTimeOut")->text(), QStringLiteral("0"));
        QVERIFY(!Child<QCheckBox>(*form, "CheckBoxEncryption")->isChecked());
        auto* group = Child<QComboBox>(*form, "ComboBoxExGroup");
        QCOMPARE(group->count(), 3);  // Production, Europe, Test
        // The preselected group is the parent of the selected server node, here Production.
        QCOMPARE(group->currentText(), QStringLiteral("Production"));
        QCOMPARE(form->GroupItems()[1].Indent, 1);
        QVERIFY(Child<QTabWidget>(*form, "PageControl")->currentIndex() == 0);
        QVERIFY(!form->Accepted());
        // Without a selected node (empty tree): no groups.
        auto empty = NewAddForm(nullptr);
        // The shared tree still holds three groups, yet a null selection leaves the combo with no
        // entries at all.
        QCOMPARE(Child<QComboBox>(*empty, "ComboBoxExGroup")->count(), 0);
    }

    // The rows encode the order of the OK checks: an empty name wins over an empty login, and a
    // duplicate name wins over an empty login. An empty message means the dialog must accept.
    void okChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sqlLogin");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty name") << "" << false << ""
                                    << "Please enter server name!"
                                    << "ComboBoxServerName";
        QTest::newRow("empty name before empty login") << "" << true << ""
                                                       << "Please enter server name!"
                                                       << "ComboBoxServerName";
        // " SQL01 " is matched against the registered "sql01", so the check ignores letter case
        // and the surrounding blanks. The message still quotes the text exactly as typed.
        QTest::newRow("duplicate as typed, blanks kept")
            << " SQL01 " << false << ""
            << "The server  SQL01  is already registered."
            << "ComboBoxServerName";
        QTest::newRow("duplicate before empty login") << "sql01" << true << ""
                                                      << "The server sql01 is already registered."
                                                      << "ComboBoxServerName";
        QTest::newRow("empty login") << "NEW01" << true << ""
                                     << "Please enter login name!"
                                     << "EditLoginID";
        QTest::newRow("sql login") << "NEW01" << true << "sa"
                                   << ""
                                   << "";
        QTest::newRow("windows login") << "NEW01" << false << ""
                                       << ""
                                       << "";
        // "." is accepted: it does not collide with "sql01".
        QTest::newRow("local default instance") << "." << false << ""
                                                << ""
                                                << "";
    }
    void okChecks() {
        QFETCH(QString, name);
        QFETCH(bool, sqlLogin);
        QFETCH(QString, login);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        auto form = NewAddForm(sql01Node_);
        Child<QTabWidget>(*form, "PageControl")->setCurrentIndex(1);
        Child<QComboBox>(*form, "ComboBoxServerName")->setEditText(name);
        if (sqlLogin)
            Child<QRadioButton>(*form, "RadioButtonSQLLogin")->click();
        // The login is set on every row. For Windows-login rows the field is disabled but still
        // takes the text, so the check can be seen to ignore it.
        Edit(*form, "EditLoginID")->setText(login);
        // Only rows that expect a message queue an answer. Accepted rows instead check that no box
        // appeared at all.
        if (!message.isEmpty())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        ClickOk(*form);
        if (message.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
            QVERIFY(form->Accepted());
            QVERIFY(!form->isVisible());
            return;
        }
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Information);
        QCOMPARE(MessageBox::lastText(), message);
        QVERIFY(!form->Accepted());
        QVERIFY(form->isVisible());
        // On a failed check the dialog returns to the first page, where the name and login fields
        // live, and focuses the field that failed.
        QCOMPARE(Child<QTabWidget>(*form, "PageControl")->currentIndex(), 0);
        QVERIFY(form->focusWidget());
        QWidget* focused = form->focusWidget();
        // The combo box's own line edit holds the focus for it.
        if (focused->parentWidget() && focused->objectName().isEmpty())
            focused = focused->parentWidget();
        QCOMPARE(focused->objectName(), focus);
    }

    // Covers the copy's fall-backs. Emptied or non-numeric text stores the defaults 4096, 15 and
    // 0. "8,192" is read through the separator as 8192. Values past the spin range are stored as
    // typed, so the copy does no clamping.
    void copyToRecord_data() {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("execution");
        QTest::addColumn<int>("packetStored");
        QTest::addColumn<int>("connectionStored");
        QTest::addColumn<int>("executionStored");
        QTest::newRow("defaults") << "4096"
                                  << "15"
                                  << "0" << 4096 << 15 << 0;
        QTest::newRow("thousands separator") << "8,192"
                                             << "30"
                                             << "60" << 8192 << 30 << 60;
        QTest::newRow("emptied") << ""
                                 << ""
                                 << "" << 4096 << 15 << 0;
        QTest::newRow("not numbers") << "x"
                                     << "y"
                                     << "z" << 4096 << 15 << 0;
        QTest::newRow("beyond the spin range") << "40000"
                                               << "250"
                                               << "101" << 40000 << 250 << 101;
    }
    void copyToRecord() {
        QFETCH(QString, packet);
        QFETCH(QString, connection);
        QFETCH(QString, execution);
        QFETCH(int, packetStored);
        QFETCH(int, connectionStored);
        QFETCH(int, executionStored);
        auto form = NewAddForm(sql01Node_);
        QTest::keyClicks(Child<QComboBox>(*form, "ComboBoxServerName"), QStringLiteral("NEW02"));
        Edit(*form, "EditPacketSize")->setText(packet);
        Edit(*form, "EditConnectionTimeOut")->setText(connection);
        Edit(*form, "EditExecutionTimeOut")->setText(execution);
        Child<QCheckBox>(*form, "CheckBoxEncryption")->setChecked(true);
        Child<QComboBox>(*form, "ComboBoxProtocol")->setCurrentIndex(1);
        ClickOk(*form);
        QVERIFY(form->Accepted());
        TConnectionProperties record;
        record.LoginName = "kept";
        record.Password = "kept too";
        record.RememberPassword = true;
        // CopyToRecord is called after OK has hidden the dialog. The form still holds the entered
        // values at that point.
        form->CopyToRecord(record);
        QCOMPARE(record.ServerName, std::string("NEW02"));
        QCOMPARE(record.Alias, std::string("NEW02"));  // the alias followed the name
        QCOMPARE(record.AuthenticationMode, 0);
        // Windows authentication keeps the record's login fields.
        QCOMPARE(record.LoginName, std::string("kept"));
        QCOMPARE(record.Password, std::string("kept too"));
        QVERIFY(record.RememberPassword);
        QCOMPARE(record.NetworkProtocol, 1);
        QCOMPARE(record.NetworkPacketSize, packetStored);
        QCOMPARE(record.ConectionTimeOut, connectionStored);
        QCOMPARE(record.ExecutionTimeOut, executionStored);
        QVERIFY(record.Encryption);
        // With the group left unchanged, the chosen node is the selected server's parent.
        QCOMPARE(form->ChosenGroupNode(), production_);
    }

    void sqlLoginIsCopiedAndTheChosenGroupResolved() {
        auto form = NewAddForm(sql01Node_);
        Child<QComboBox>(*form, "ComboBoxServerName")->setEditText(QStringLiteral("NEW03"));
        // An alias typed by hand is kept in the record instead of following the name.
        Edit(*form, "EditAlias")->setText(QStringLiteral("Night batch"));
        Child<QRadioButton>(*form, "RadioButtonSQLLogin")->click();
        QVERIFY(Edit(*form, "EditLoginID")->isEnabled());
        Edit(*form, "EditLoginID")->setText(QStringLiteral("monitor"));
        Edit(*form, "EditPassword")->setText(QStringLiteral("secret"));
        Child<QCheckBox>(*form, "CheckBoxSavePassword")->setChecked(true);
        // Index 1 is Europe, because the combo lists Production, Europe and Test in tree order.
        Child<QComboBox>(*form, "ComboBoxExGroup")->setCurrentIndex(1);  // Europe
        ClickOk(*form);
        TConnectionProperties record;
        form->CopyToRecord(record);
        QCOMPARE(record.AuthenticationMode, 1);
        QCOMPARE(record.LoginName, std::string("monitor"));
        QCOMPARE(record.Password, std::string("secret"));
        QVERIFY(record.RememberPassword);
        QCOMPARE(record.Alias, std::string("Night batch"));
        QCOMPARE(form->ChosenGroupNode(), europe_);
    }

    // A name of "." shows as "." in the alias field while typing, but the record stores "(local)"
    // for the name. The alias becomes "(local)" too only if it still followed the name.
    void dotBecomesLocal() {
        auto form = NewAddForm(sql01Node_);
        QTest::keyClicks(Child<QComboBox>(*form, "ComboBoxServerName"), QStringLiteral("."));
        QCOMPARE(Edit(*form, "EditAlias")->text(), QStringLiteral("."));
        ClickOk(*form);
        TConnectionProperties record;
        form->CopyToRecord(record);
        QCOMPARE(record.ServerName, std::string("(local)"));
        QCOMPARE(record.Alias, std::string("(local)"));
        // An alias of its own stays.
        auto other = NewAddForm(sql01Node_);
        Child<QComboBox>(*other, "ComboBoxServerName")->setEditText(QStringLiteral("."));
        Edit(*other, "EditAlias")->setText(QStringLiteral("Mine"));
        ClickOk(*other);
        // Reuses the record from the first half. Both checked fields are overwritten, so the
        // earlier values do not matter.
        other->CopyToRecord(record);
        QCOMPARE(record.ServerName, std::string("(local)"));
        QCOMPARE(record.Alias, std::string("Mine"));
    }

    // "sql01" is already registered, yet OK passes without a message, so edit mode skips the
    // duplicate test. The final comparison shows that every field loaded from the record is copied
    // back unchanged.
    void editModeLocksNameAndGroupAndSkipsTheDuplicateTest() {
        TConnectionProperties record;
        record.ServerName = "sql01";
        record.AuthenticationMode = 1;
        record.LoginName = "sa";
        record.Password = "pw";
        record.RememberPassword = true;
        record.Alias = "Sales";
        record.NetworkProtocol = 1;
        record.NetworkPacketSize = 8192;
        record.ConectionTimeOut = 20;
        record.ExecutionTimeOut = 30;
        record.Encryption = true;
        TAddServerForm form;
        form.InitForEditing(*servers_, nodes_, sql01Node_, record);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Edit SQL Server"));
        QVERIFY(!Child<QComboBox>(form, "ComboBoxServerName")->isEnabled());
        QVERIFY(!Child<QComboBox>(form, "ComboBoxExGroup")->isEnabled());
        QCOMPARE(Child<QComboBox>(form, "ComboBoxExGroup")->currentText(),
                 QStringLiteral("Production"));
        // The stored 8192 is shown with the locale's thousands separator.
        QCOMPARE(Edit(form, "EditPacketSize")->text(), QStringLiteral("8,192"));
        QCOMPARE(Edit(form, "EditLoginID")->text(), QStringLiteral("sa"));
        QCOMPARE(Edit(form, "EditAlias")->text(), QStringLiteral("Sales"));
        ClickOk(form);
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(form.Accepted());
        TConnectionProperties copy;
        form.CopyToRecord(copy);
        QCOMPARE(copy, record);
    }

    // The login fields are filled from the record, but switching to Windows authentication and
    // back to SQL login leaves them empty. Leaving SQL login clears them, so they are not
    // restored.
    void windowsAuthenticationEmptiesLoginAndPassword() {
        TConnectionProperties record;
        record.ServerName = "sql01";
        record.AuthenticationMode = 1;
        record.LoginName = "sa";
        record.Password = "pw";
        TAddServerForm form;
        form.InitForEditing(*servers_, nodes_, sql01Node_, record);
        form.show();
        Child<QRadioButton>(form, "RadioButtonWinLogin")->click();
        Child<QRadioButton>(form, "RadioButtonSQLLogin")->click();
        QVERIFY(Edit(form, "EditLoginID")->isEnabled());
        QCOMPARE(Edit(form, "EditLoginID")->text(), QString());
        QCOMPARE(Edit(form, "EditPassword")->text(), QString());
    }

    // The number-field filter drops every non-digit key: "5a1-2 " yields "512". Backspace, Home
    // and Delete still edit the text.
    void numberFieldsTakeDigitsAndEditingKeys() {
        auto form = NewAddForm(sql01Node_);
        Child<QTabWidget>(*form, "PageControl")->setCurrentIndex(1);
        QLineEdit* packet = Edit(*form, "EditPacketSize");
        packet->setFocus();
        packet->clear();
        QTest::keyClicks(packet, QStringLiteral("5a1-2 "));
        QCOMPARE(packet->text(), QStringLiteral("512"));
        QTest::keyClick(packet, Qt::Key_Backspace);
        QCOMPARE(packet->text(), QStringLiteral("51"));
        QTest::keyClick(packet, Qt::Key_Home);
        QTest::keyClick(packet, Qt::Key_Delete);
        QCOMPARE(packet->text(), QStringLiteral("1"));
        // A paste made of digits only is inserted at the cursor: "1" with "024" pasted at the end
        // gives "1024".
        QGuiApplication::clipboard()->setText(QStringLiteral("024"));
        QTest::keyClick(packet, Qt::Key_End);
        QTest::keySequence(packet, QKeySequence::Paste);
        QCOMPARE(packet->text(), QStringLiteral("1024"));
        // A paste with any non-digit is rejected whole. "12ab" leaves "1024" as it was, rather
        // than inserting "12".
        QGuiApplication::clipboard()->setText(QStringLiteral("12ab"));
        QTest::keySequence(packet, QKeySequence::Paste);
        QCOMPARE(packet->text(), QStringLiteral("1024"));
        // The context menu's Paste follows the same rule.
        auto pasteFromMenu = [packet](const QString& clipboard) {
            QGuiApplication::clipboard()->setText(clipboard);
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                    packet->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(packet, &event);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction* paste = TNumberFieldFilter::PasteAction(*menu);
            QVERIFY(paste);
            paste->trigger();
            menu->close();
        };
        pasteFromMenu(QStringLiteral("x9"));
        QCOMPARE(packet->text(), QStringLiteral("1024"));
        // Backspace removes the "4" to give "102". Pasting "8" from the menu then gives "1028".
        QTest::keyClick(packet, Qt::Key_Backspace);
        pasteFromMenu(QStringLiteral("8"));
        QCOMPARE(packet->text(), QStringLiteral("1028"));
        // The up arrow writes with the thousands separator.
        QTest::keyClick(packet, Qt::Key_Up);
        QCOMPARE(packet->text(), QStringLiteral("1,029"));
    }

    void serverNameListComesFromTheBrowserOnce() {
        qsim::SimServer simulator;
        // Port 0 lets the system choose. StartBrowser returns the UDP port it actually bound, and
        // the discovery below sends to that port.
        simulator.Start("127.0.0.1", 0);
        const uint16_t udp = simulator.StartBrowser(0, "SIMINST");
        auto calls = std::make_shared<std::atomic<int>>(0);
        auto form = NewAddForm(sql01Node_);
        auto* box = Child<TServerNameComboBox>(*form, "ComboBoxServerName");
        // Replaces the dialog's search with one limited to the simulator on loopback. The
        // broadcast flag the combo chooses is passed through unchanged.
        box->SetDiscovery([udp, calls](bool broadcast) {
            ++*calls;
            TDiscoveryOptions options;
            options.BrowserPort = udp;
            options.UnicastHosts = {"127.0.0.1"};
            options.LoopbackOnly = true;  // a test never asks another address
            options.Broadcast = broadcast;
            options.Timeout = std::chrono::milliseconds(1500);
            return DiscoverServers(options);
        });
        QTest::keyClicks(box, QStringLiteral("typed"));
        // Typing alone does not fill the list; only opening the popup starts the search.
        QVERIFY(!box->ListFilled());
        box->showPopup();
        // The search runs on a worker thread: the window goes on meanwhile, with the busy cursor.
        QVERIFY(box->ListFilled());
        QVERIFY(box->Searching());
        QVERIFY(QApplication::overrideCursor());
        // QTRY_VERIFY keeps the event loop running until the worker reports the end of the search.
        QTRY_VERIFY(!box->Searching());
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QStringLiteral("QUENVARSIM\\SIMINST"));
        // Filling the list changes neither the typed text nor the alias that followed it.
        QCOMPARE(box->currentText(), QStringLiteral("typed"));
        QCOMPARE(Edit(*form, "EditAlias")->text(), QStringLiteral("typed"));
        // Opening the popup again does not search again: the discovery was called only once. By
        // then the busy cursor has been removed.
        box->hidePopup();
        box->showPopup();
        box->hidePopup();
        QCOMPARE(calls->load(), 1);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void f1OpensTheTopic() {
        QString asked;
        // The hook records the help path instead of opening the help. It is removed before the
        // check, so a failing QVERIFY2 cannot leave it installed for other tests.
        TDialogHelp::SetHook([&asked](const QString& path) { asked = path; });
        auto form = NewAddForm(sql01Node_);
        // F1 pressed in any field of the dialog, here the alias, opens the dialog's one topic.
        QTest::keyClick(Edit(*form, "EditAlias"), Qt::Key_F1);
        TDialogHelp::SetHook(nullptr);
        QVERIFY2(asked.endsWith(QStringLiteral("/Quenvar.chm::/Adding SQL Server Instances.htm")),
                 qPrintable(asked));
    }
};

// QTEST_MAIN creates the application and runs each private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AddServerFormTest)
#include "AddServerFormTest.moc"
