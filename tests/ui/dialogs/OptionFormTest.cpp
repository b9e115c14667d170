// The options dialog: stored options → controls → Apply → registry file; a wrong port
// changes nothing; the enabling rules; the number fields; the refill after Cancel; the pages and
// their help; the test mail through a real SMTP peer on 127.0.0.1 and against a refused port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "SmtpTestServer.h"
#include "TempProfile.h"
#include "WidgetTestTools.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/OptionForm.h"
#include "dialogs/SendToForm.h"
#include "engine/notify/MailSender.h"
#include "engine/options/Options.h"
#include "windows/MessageBox.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Options unlike the defaults in every field.
TOption StoredOptions() {
    // Each test saves these values to the temporary profile in init before the form is built, so a
    // control mapped to the wrong field, or one that keeps a default, shows up as a mismatch
    // against this object.
    TOption o;
    o.AutoRun = false;
    o.AutoStart = true;
    o.AutoMinimize = true;
    o.ShowMonitorWindow = false;
    o.RefreshInterval = 7;
    o.IgnoreLatch = true;
    o.AutoReconnect = true;
    o.LogFile = "/tmp/quenvar-test/error.log";
    o.DeleteSetting = false;
    o.DeleteDays = 21;
    o.AlertSetting = false;
    o.AlertSeconds = 45;
    o.SentToSetting = true;
    o.SendTo = "dba@example.test";
    o.SMTPServer = "mail.example.test";
    o.SMTPPort = 2525;
    o.SMTPAccount = "robot";
    o.SMTPPassword = "s3cret";
    o.SMTPSender = "quenvar@example.test";
    return o;
}

// Builds a fresh TOption and loads it from the profile's store instead of reading the global
// Options, so comparisons see what Apply or OK actually wrote to the file and not only what is
// held in memory.
TOption ReadStored() {
    TOption o;
    o.Load();
    return o;
}

// A loopback port that nothing listens on.
int RefusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

// Each test slot gets a new temporary profile with StoredOptions saved into it, an empty record of
// message boxes and a new TOptionForm. cleanup tears these down in reverse.
class OptionFormTest : public QObject {
    Q_OBJECT

private:
    // Both are recreated in init and reset explicitly in cleanup, so no form or profile carries
    // over from one test to the next.
    std::unique_ptr<test::TempProfile> profile_;
    std::unique_ptr<TOptionForm> form_;

    // Every lookup goes through test::RequiredChild on the form. Edit, Box and Click below only
    // fix the widget type for the common cases.
    template <typename T>
    T* Child(const char* name) {
        return test::RequiredChild<T>(*form_, name);
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(name); }
    QCheckBox* Box(const char* name) { return Child<QCheckBox>(name); }
    // Sends a real left mouse click to the named button, so the button's clicked handling runs as
    // it would for a user.
    void Click(const char* name) { QTest::mouseClick(Child<QPushButton>(name), Qt::LeftButton); }
    // The page is selected before the form is shown so tests can check which page it starts on.
    // Making the form the active window lets key clicks such as F1 and the focus checks reach it.
    void Open(int page = 0) {
        form_->SelectPage(page);
        form_->show();
        QApplication::setActiveWindow(form_.get());
    }
    // Answers the Send To dialog the test mail opens: address typed, then OK.
    void AnswerSendTo(const QString& address) {
        // The zero-delay timer fires only once the event loop spins inside the modal Send To
        // dialog that the test-mail button opens, so it must be queued before the click. It checks
        // that OK stays disabled until a valid address has been typed. QVERIFY inside the lambda
        // returns only from the lambda.
        QTimer::singleShot(0, [address] {
            auto* dialog = qobject_cast<TSendToForm*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EditAddress"));
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
            QVERIFY(!ok->isEnabled());
            QTest::keyClicks(edit, address);
            QVERIFY(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    }

private slots:
    // SaveAs runs before the form is constructed so the form sees the stored values. clearShown
    // empties the recorded boxes, so each test counts only the boxes it raised itself.
    void init() {
        profile_ = std::make_unique<test::TempProfile>();
        Options.SaveAs(StoredOptions());
        MessageBox::clearShown();
        form_ = std::make_unique<TOptionForm>();
    }
    // The form is destroyed first, then SetDefaults resets the global Options, which would
    // otherwise carry one test's values into the next, and only then is the profile removed.
    void cleanup() {
        form_.reset();
        Options.SetDefaults();
        profile_.reset();
    }

    // Every control is compared with StoredOptions. The password edit must also mask its text. The
    // page list has five entries, and the fifth is titled Mail Server.
    void opensWithTheStoredOptions() {
        Open();
        QCOMPARE(form_->windowTitle(), QStringLiteral("Options"));
        QVERIFY(!Box("CheckBoxAutoStartup")->isChecked());
        QVERIFY(Box("CheckBoxAutoStart")->isChecked());
        QVERIFY(Box("CheckBoxAutoMinimize")->isChecked());
        QVERIFY(!Box("CheckBoxShowMonitorWindow")->isChecked());
        QCOMPARE(Edit("EditInterval")->text(), QStringLiteral("7"));
        QVERIFY(Box("CheckBoxLatch")->isChecked());
        QVERIFY(Box("CheckBoxReconnect")->isChecked());
        QCOMPARE(Edit("EditLogFile")->text(), QStringLiteral("/tmp/quenvar-test/error.log"));
        QVERIFY(!Box("CheckBoxAutoDelete")->isChecked());
        QCOMPARE(Edit("EditAutoDeleteSeconds")->text(), QStringLiteral("21"));
        QVERIFY(!Box("CheckBoxUseAlerts")->isChecked());
        QCOMPARE(Edit("EditAlertsSeconds")->text(), QStringLiteral("45"));
        QVERIFY(Box("CheckBoxSendMail")->isChecked());
        QCOMPARE(Edit("MailSendToEdit")->text(), QStringLiteral("dba@example.test"));
        QCOMPARE(Edit("MailServerEdit")->text(), QStringLiteral("mail.example.test"));
        QCOMPARE(Edit("MailPortEdit")->text(), QStringLiteral("2525"));
        QCOMPARE(Edit("MailAccountEdit")->text(), QStringLiteral("robot"));
        QCOMPARE(Edit("MailPasswordEdit")->text(), QStringLiteral("s3cret"));
        QCOMPARE(Edit("MailPasswordEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(Edit("MailFromAddresEdit")->text(), QStringLiteral("quenvar@example.test"));
        auto* list = Child<QListWidget>("ListView");
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->item(4)->text(), QStringLiteral("Mail Server"));
    }

    // Traced values: "abc" in the interval is stored as 2 and the edit is rewritten to show 2; 120
    // delete days is accepted although the up-down stops lower; 0 alert seconds is stored as is.
    // The remaining StoredOptions fields are left untouched and must survive Apply.
    void applyStoresEveryControlInTheRegistryFile() {
        Open();
        Box("CheckBoxAutoStartup")->setChecked(true);
        Box("CheckBoxAutoStart")->setChecked(false);
        Box("CheckBoxShowMonitorWindow")->setChecked(true);
        Edit("EditInterval")->setText(QStringLiteral("abc"));  // any character; falls back to 2
        Box("CheckBoxLatch")->setChecked(false);
        Edit("EditLogFile")->setText(QStringLiteral("/tmp/other.log"));
        Box("CheckBoxAutoDelete")->setChecked(true);
        Edit("EditAutoDeleteSeconds")->setText(QStringLiteral("120"));  // beyond the up-down
        Box("CheckBoxUseAlerts")->setChecked(true);
        Edit("EditAlertsSeconds")->setText(QStringLiteral("0"));
        Edit("MailServerEdit")->setText(QStringLiteral("smtp.example.test"));
        Edit("MailPortEdit")->setText(QStringLiteral("587"));
        Edit("MailSendToEdit")->setText(QStringLiteral("ops@example.test"));
        Click("btnApply");
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(form_->isVisible());  // Apply keeps the dialog open
        QCOMPARE(Edit("EditInterval")->text(), QStringLiteral("2"));

        // expected starts from StoredOptions, so any field not reassigned here must come through
        // Apply unchanged.
        TOption expected = StoredOptions();
        expected.AutoRun = true;
        expected.AutoStart = false;
        expected.ShowMonitorWindow = true;
        expected.RefreshInterval = 2;
        expected.IgnoreLatch = false;
        expected.LogFile = "/tmp/other.log";
        expected.DeleteSetting = true;
        expected.DeleteDays = 120;
        expected.AlertSetting = true;
        expected.AlertSeconds = 0;
        expected.SMTPServer = "smtp.example.test";
        expected.SMTPPort = 587;
        expected.SendTo = "ops@example.test";
        // Snapshot checks the options in memory and ReadStored checks the file, so both sides of
        // Apply are compared with the same expectation.
        QVERIFY(Options.Snapshot() == expected);
        QVERIFY(ReadStored() == expected);
        // The launch box drives the desktop's autostart entry.
        const std::string entry = profile_->ConfigHome() + "/autostart/quenvar.desktop";
        QVERIFY(std::filesystem::exists(entry));
        // Unchecking the launch box and pressing OK closes the dialog, removes the autostart entry
        // and stores AutoRun as false.
        Box("CheckBoxAutoStartup")->setChecked(false);
        Click("OkButton");
        QVERIFY(!form_->isVisible());
        QVERIFY(!std::filesystem::exists(entry));
        QVERIFY(!ReadStored().AutoRun);
    }

    // The three rows are an empty port with Apply, an empty port with OK, and a number too large
    // for an int with OK.
    void aWrongPortChangesNothing_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty, Apply") << "" << false;
        QTest::newRow("empty, OK") << "" << true;
        QTest::newRow("too big, OK") << "99999999999" << true;
    }
    // The error box quotes the port text as typed. None of the other edits reach Options, the file
    // or the autostart entry, so a bad port stops the whole apply. The form stays open, switches
    // to the mail page (index 4) with the port edit focused, and keeps the other values typed,
    // such as 9 in the interval.
    void aWrongPortChangesNothing() {
        QFETCH(QString, port);
        QFETCH(bool, ok);
        Open(1);
        Box("CheckBoxAutoStartup")->setChecked(true);
        Edit("EditInterval")->setText(QStringLiteral("9"));
        Edit("MailPortEdit")->setText(port);
        Edit("MailAccountEdit")->setText(QStringLiteral("changed"));
        // Sets the answer the recorded error box will return, so the click completes and the test
        // goes on.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Click(ok ? "OkButton" : "btnApply");
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QCOMPARE(MessageBox::lastText(),
                 QStringLiteral("'%1' is not a valid integer value").arg(port));
        QVERIFY(Options.Snapshot() == StoredOptions());
        QVERIFY(ReadStored() == StoredOptions());
        QVERIFY(!std::filesystem::exists(profile_->ConfigHome() + "/autostart/quenvar.desktop"));
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->PageIndex(), 4);
        QCOMPARE(Child<QListWidget>("ListView")->currentRow(), 4);
        QCOMPARE(form_->focusWidget(), Edit("MailPortEdit"));
        QCOMPARE(Edit("EditInterval")->text(), QStringLiteral("9"));
    }

    void enablingRules() {
        // The stored options have alerts off but mail on, so the opening state shows that the
        // alerts box disables the mail controls even when mail is enabled.
        Open();
        // Alerts off (as stored) while SentToSetting is on: the whole group is off.
        for (const char* name : {"EditAlertsSeconds", "MailSendToEdit"})
            QVERIFY2(!Edit(name)->isEnabled(), name);
        QVERIFY(!Child<QWidget>("UpDownAlertsSetting")->isEnabled());
        QVERIFY(!Child<QWidget>("LabelSendMail")->isEnabled());
        QVERIFY(!Child<QWidget>("LabelAlertSeconds")->isEnabled());
        QVERIFY(!Box("CheckBoxSendMail")->isEnabled());
        QVERIFY(!Child<QWidget>("MailSendToLabel")->isEnabled());
        // Alerts on with mail: everything.
        QTest::mouseClick(Box("CheckBoxUseAlerts"), Qt::LeftButton);
        QVERIFY(Edit("EditAlertsSeconds")->isEnabled());
        QVERIFY(Child<QWidget>("UpDownAlertsSetting")->isEnabled());
        QVERIFY(Box("CheckBoxSendMail")->isEnabled());
        QVERIFY(Edit("MailSendToEdit")->isEnabled());
        // Mail off: the seconds stay, Send To goes.
        QTest::mouseClick(Box("CheckBoxSendMail"), Qt::LeftButton);
        QVERIFY(Edit("EditAlertsSeconds")->isEnabled());
        QVERIFY(!Edit("MailSendToEdit")->isEnabled());
        QVERIFY(!Child<QWidget>("MailSendToLabel")->isEnabled());
        // The log file controls follow the reconnect box.
        QVERIFY(Edit("EditLogFile")->isEnabled());
        QVERIFY(Child<QWidget>("btnLogFile")->isEnabled());
        // AutoReconnect is stored as true, so this click turns it off and disables the log file
        // edit, its button and its label.
        QTest::mouseClick(Box("CheckBoxReconnect"), Qt::LeftButton);
        QVERIFY(!Edit("EditLogFile")->isEnabled());
        QVERIFY(!Child<QWidget>("btnLogFile")->isEnabled());
        QVERIFY(!Child<QWidget>("LabelLogFile")->isEnabled());
        // Test Email follows the mail server only.
        QVERIFY(Child<QPushButton>("btnTestEmail")->isEnabled());
        // Clearing the recipient leaves Test Email enabled, because the test mail asks for its
        // recipient through the Send To dialog instead.
        Edit("MailSendToEdit")->clear();
        QVERIFY(Child<QPushButton>("btnTestEmail")->isEnabled());
        Edit("MailServerEdit")->clear();
        QVERIFY(!Child<QPushButton>("btnTestEmail")->isEnabled());
    }

    // Page 2 is opened, and the alerts box is checked so the alert seconds edit is enabled. Each
    // numeric edit drops letters and the minus sign, so "1x2-y3" becomes "123". Then Backspace
    // leaves "12", Left puts the cursor between 1 and 2, and Delete leaves "1".
    void numberFieldsTakeDigitsAndEditingKeys() {
        Open(2);
        Box("CheckBoxUseAlerts")->setChecked(true);
        for (const char* name : {"EditAutoDeleteSeconds", "EditAlertsSeconds", "MailPortEdit"}) {
            QLineEdit* edit = Edit(name);
            QVERIFY2(edit->isEnabled(), name);
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("1x2-y3"));
            QCOMPARE(edit->text(), QStringLiteral("123"));
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_Left);
            QTest::keyClick(edit, Qt::Key_Delete);
            QCOMPARE(edit->text(), QStringLiteral("1"));
        }
        // The interval takes any character.
        QTest::keyClicks(Edit("EditInterval"), QStringLiteral("a"));
        // endsWith is used because the typed letter is added to the interval's existing text. The
        // check only shows that a letter is taken.
        QVERIFY(Edit("EditInterval")->text().endsWith(QLatin1Char('a')));
    }

    // Cancel leaves the file untouched. Reopening the same form object shows 7 and AutoStart
    // checked again, so the controls are refilled from the options in effect each time the form is
    // opened, not only when it is constructed.
    void reopeningAfterCancelShowsTheOptionsInEffect() {
        Open();
        Edit("EditInterval")->setText(QStringLiteral("33"));
        Box("CheckBoxAutoStart")->setChecked(false);
        Click("CancelButton");
        QVERIFY(!form_->isVisible());
        QVERIFY(ReadStored() == StoredOptions());
        Open();
        QCOMPARE(Edit("EditInterval")->text(), QStringLiteral("7"));
        QVERIFY(Box("CheckBoxAutoStart")->isChecked());
    }

    void pagesAndTheirHelp() {
        QStringList asked;
        // The hook captures the requested help path instead of opening help. It is removed with
        // SetHook(nullptr) before the count check so it does not outlive the local list it appends
        // to.
        TDialogHelp::SetHook([&asked](const QString& path) { asked << path; });
        Open(3);
        QCOMPARE(form_->PageIndex(), 3);
        QCOMPARE(Child<QStackedWidget>("cxPageControl")->currentWidget()->objectName(),
                 QStringLiteral("cxTabAlerts"));
        QCOMPARE(Child<QListWidget>("ListView")->currentRow(), 3);
        // Topic names by page index 0 to 4. Only the end of the path is matched, so the directory
        // in front of it does not matter.
        const char* topics[] = {"General", "Monitor", "Data", "Alerts", "Mail"};
        for (int page = 0; page < 5; ++page) {
            auto* list = Child<QListWidget>("ListView");
            // Clicking at the centre of the item's visual rectangle goes through the list's
            // viewport as a user's click would, rather than setting the row directly.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(page)).center());
            QCOMPARE(form_->PageIndex(), page);
            QTest::keyClick(form_.get(), Qt::Key_F1);
            QVERIFY(asked.last().endsWith(
                QStringLiteral("/Quenvar.chm::/Settings and Options - %1.htm").arg(topics[page])));
        }
        TDialogHelp::SetHook(nullptr);
        QCOMPARE(asked.size(), 5);
    }

    void sendToAcceptsValidAddressesOnly() {
        TSendToForm dialog;
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("EditAddress"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Send To"));
        for (const char* bad : {"", "@b.c", "a@bc", "a@.bc", "a@bc.", "ab.c"}) {
            edit->setText(QString::fromLatin1(bad));
            QVERIFY2(!ok->isEnabled(), bad);
        }
        edit->setText(QStringLiteral("a@b.c"));
        QVERIFY(ok->isEnabled());
    }

    // AnswerSendTo is queued before the click because the click opens the modal Send To dialog.
    // Right after the click the form must report SendingMail, be disabled and have an override
    // cursor set. When the result box appears, the form is enabled again and the cursor is
    // restored.
    void testEmailGoesThroughARealSmtpPeer() {
        test::SmtpTestServer smtp;
        Open(4);
        Edit("MailServerEdit")->setText(QStringLiteral("127.0.0.1"));
        Edit("MailPortEdit")->setText(QString::number(smtp.Port()));
        Edit("MailAccountEdit")->clear();
        Edit("MailFromAddresEdit")->setText(QStringLiteral("quenvar@example.test"));
        AnswerSendTo(QStringLiteral("dba@example.test"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Click("btnTestEmail");
        // The mail goes on a worker thread: the dialog waits disabled, with the busy cursor.
        QVERIFY(form_->SendingMail());
        QVERIFY(!form_->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        // Waits up to 30 seconds while the event loop runs, so the worker's result can arrive and
        // raise its box.
        QTRY_VERIFY_WITH_TIMEOUT(!MessageBox::shown().isEmpty(), 30000);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Information);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Send test E-mail was successful."));
        QVERIFY(form_->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        // The captured mail must carry the recipient typed into Send To, the fixed subject and the
        // kTestMailBody text.
        QVERIFY(smtp.WaitForMessages(1));
        const test::CapturedMail mail = smtp.Messages().front();
        QCOMPARE(mail.rcpt_tos, std::vector<std::string>{"dba@example.test"});
        QVERIFY(mail.content.find("Subject: Quenvar test mail") != std::string::npos);
        QVERIFY(mail.content.find(TOptionForm::kTestMailBody) != std::string::npos);
        // The stored options are neither used nor changed.
        QVERIFY(ReadStored() == StoredOptions());
    }

    // The sender edit is not changed here, so the form sends with the stored SMTPSender. The
    // direct SendMail call below uses that same value to reproduce the same settings.
    void testEmailToARefusedPortShowsTheError() {
        const int port = RefusedPort();
        Open(4);
        Edit("MailServerEdit")->setText(QStringLiteral("127.0.0.1"));
        Edit("MailPortEdit")->setText(QString::number(port));
        Edit("MailAccountEdit")->clear();
        AnswerSendTo(QStringLiteral("dba@example.test"));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Click("btnTestEmail");
        QTRY_VERIFY_WITH_TIMEOUT(!MessageBox::shown().isEmpty(), 30000);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        // The box says what SendMail says for the same settings.
        TMailSettings settings;
        settings.Host = "127.0.0.1";
        settings.Port = port;
        settings.Sender = StoredOptions().SMTPSender;
        settings.Recipients = "dba@example.test";
        // Sends the same subject and body with the same settings directly through SendMail. Its
        // Text must equal the box's text, so the dialog shows the sender's message word for word.
        const TMailResult direct =
            SendMail(settings, {TOptionForm::kTestMailSubject, TOptionForm::kTestMailBody, {}});
        QVERIFY(!direct.Sent);
        QCOMPARE(MessageBox::lastText(), QString::fromStdString(direct.Text));
        // Rules out the case where both texts are empty and therefore still compare equal.
        QVERIFY(!MessageBox::lastText().isEmpty());
        // A failed test mail leaves the dialog open and enabled again.
        QVERIFY(form_->isVisible());
        QVERIFY(form_->isEnabled());
    }
};

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(OptionFormTest)
#include "OptionFormTest.moc"
