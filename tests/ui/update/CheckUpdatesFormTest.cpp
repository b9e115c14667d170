/*
 * Drives the update dialog end to end. Each slot serves a manifest (or nothing) from a loopback
 * HTTP server, opens a new dialog and clicks its single action button. It then waits with QTRY_
 * macros for the memo, the button's Tag role and the progress bar to settle. init points TMPDIR
 * and the update URL variable at the profile and server before any dialog exists, and cleanup
 * undoes this in reverse. The dialog's file opener is replaced by a hook that records paths in
 * opened_, so the tests can check which download was handed over without launching anything.
 */
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/update/UpdateAddress.h"
#include "platform/Version.h"
#include "support/HttpTestServer.h"
#include "support/TempProfile.h"
#include "ui/update/CheckUpdatesForm.h"

using namespace quenvar;
using namespace quenvar::ui;
using quenvar::test::HttpTestServer;
using quenvar::test::TempProfile;
namespace fs = std::filesystem;

// The dialog against a manifest on a loopback HTTP server, in a temporary profile whose
// temporary folder is <profile>/tmp. With QUENVAR_UPDATE_SHOTS set to a folder, each role of the
// dialog is saved there as a PNG.
class CheckUpdatesFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameVersionHasNoUpdate();
    void checkInstallAndHandOverTheLastFile();
    void stopDuringADownloadRollsBack();
    void aFailedDownloadIsReported();
    void anUnreachableManifestLeavesOnlyClose();
    void reopeningStartsAfresh();

private:
    // Each call builds a new dialog, so a test that reassigns form_ gets one with no state carried
    // over from the previous instance.
    std::unique_ptr<TCheckUpdatesForm> OpenForm();
    void ServeManifest(const QString& version, const QString& details,
                       const QList<QPair<QString, QString>>& files);
    QPushButton* ButtonCheck() const { return form_->findChild<QPushButton*>("ButtonCheck"); }
    QString Memo() const { return form_->findChild<QPlainTextEdit*>("MemoInfo")->toPlainText(); }
    int Progress() const { return form_->findChild<QProgressBar*>("ProgressBarDownload")->value(); }
    int Role() const { return ButtonCheck()->property("Tag").toInt(); }
    QString Temp(const QString& relative) const;
    void Shot(const QString& name) const;

    // Declared in setup order; cleanup resets them explicitly in reverse rather than relying on
    // member destruction.
    std::unique_ptr<TempProfile> profile_;
    std::unique_ptr<HttpTestServer> server_;
    std::unique_ptr<TCheckUpdatesForm> form_;
    // Paths passed to the dialog's file opener, in call order.
    QStringList opened_;
};

void CheckUpdatesFormTest::init() {
    profile_ = std::make_unique<TempProfile>();
    // The folder is created before TMPDIR names it, so %Temp% targets resolve to an existing
    // folder inside the profile and are deleted with it.
    fs::create_directories(profile_->Path("tmp"));
    qputenv("TMPDIR", QByteArray::fromStdString(profile_->Path("tmp")));
    server_ = std::make_unique<HttpTestServer>();
    // The dialog fetches exactly the path ServeManifest serves; when nothing is served there, the
    // request gets a 404.
    qputenv(kUpdateUrlVariable, QByteArray::fromStdString(server_->Url("download/quenvar.inf")));
    // Cleared so each test sees only its own handovers.
    opened_.clear();
}

void CheckUpdatesFormTest::cleanup() {
    // The dialog goes first, while the server and temp folder it may still be using exist; the
    // profile goes last, after TMPDIR no longer points into it.
    form_.reset();
    server_.reset();
    qunsetenv("TMPDIR");
    qunsetenv(kUpdateUrlVariable);
    profile_.reset();
}

std::unique_ptr<TCheckUpdatesForm> CheckUpdatesFormTest::OpenForm() {
    auto form = std::make_unique<TCheckUpdatesForm>();
    form->SetFileOpener([this](const QString& file) { opened_ << file; });
    form->show();
    return form;
}

void CheckUpdatesFormTest::ServeManifest(const QString& version, const QString& details,
                                         const QList<QPair<QString, QString>>& files) {
    // Builds the INI-style manifest with CRLF line ends: an [Update] section with Version and
    // Details, then one local=URL line per file under [Files]. For example, {"%Temp%/a.deb",
    // "a.deb"} becomes "%Temp%/a.deb=" followed by the server's URL for a.deb.
    QString text = "[Update]\r\nVersion=" + version + "\r\nDetails=" + details + "\r\n[Files]\r\n";
    for (const auto& [local, path] : files)
        text += local + "=" + QString::fromStdString(server_->Url(path.toStdString())) + "\r\n";
    server_->Serve("download/quenvar.inf", text.toStdString());
}

// Mirrors how %Temp% resolves (profile tmp, a forward slash, the relative path), so handed-over
// paths and rolled-back folders can be compared.
QString CheckUpdatesFormTest::Temp(const QString& relative) const {
    return QString::fromStdString(profile_->Path("tmp")) + "/" + relative;
}

void CheckUpdatesFormTest::Shot(const QString& name) const {
    // Screenshots are opt-in; without the variable the tests run headless with no files written.
    QByteArray folder = qgetenv("QUENVAR_UPDATE_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    // Lets pending repaints reach the widget before grab(), so the PNG shows the current state.
    QCoreApplication::processEvents();
    form_->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

void CheckUpdatesFormTest::sameVersionHasNoUpdate() {
    // Serving the running program's own version is the no-update case, so the button keeps its
    // Check role.
    ServeManifest(QString::fromStdString(FileVersion()), "Nothing new",
                  {{"%Temp%/a.deb", "a.deb"}});
    form_ = OpenForm();
    QCOMPARE(form_->windowTitle(), QString("Online Update"));
    QCOMPARE(ButtonCheck()->text(), QString("Check for Updates"));
    Shot("1-check");

    ButtonCheck()->click();
    QTRY_COMPARE(Memo(), QString("There are no updates available"));
    QCOMPARE(ButtonCheck()->text(), QString("Check for Updates"));
    QCOMPARE(Role(), int(TCheckUpdatesForm::RoleCheck));
    // The button is disabled while the check runs and comes back afterwards, hence the retrying
    // verify.
    QTRY_VERIFY(ButtonCheck()->isEnabled());
}

void CheckUpdatesFormTest::checkInstallAndHandOverTheLastFile() {
    server_->Serve("notes.txt", "notes");
    server_->Serve("quenvar.deb", std::string(300000, 'd'));
    // "||" in Details becomes a line break in the memo. The first entry uses lowercase %temp% and
    // backslashes, yet only the last entry, quenvar.deb, is expected to reach the opener.
    ServeManifest("99.0.0.0", "Faster polls.||A clearer chart.",
                  {{"%temp%\\quenvar-update\\notes.txt", "notes.txt"},
                   {"%Temp%/quenvar-update/quenvar.deb", "quenvar.deb"}});
    form_ = OpenForm();
    QSignalSpy accepted(form_.get(), &QDialog::accepted);

    ButtonCheck()->click();
    // The button is disabled synchronously on click, before the check answers.
    QVERIFY(!ButtonCheck()->isEnabled());
    QTRY_COMPARE(Role(), int(TCheckUpdatesForm::RoleInstall));
    QCOMPARE(Memo(), "Current version: " + QString::fromStdString(FileVersion()) +
                         "      Latest version: 99.0.0.0\n\nFaster polls.\nA clearer chart.");
    QCOMPARE(ButtonCheck()->text(), QString("Install"));
    QVERIFY(ButtonCheck()->isEnabled());
    Shot("2-install");

    ButtonCheck()->click();
    // Starting the install turns the same button into Stop at once; its role follows the text.
    QCOMPARE(ButtonCheck()->text(), QString("Stop"));
    QCOMPARE(Role(), int(TCheckUpdatesForm::RoleStop));
    // Once every file is downloaded, the dialog accepts and hides itself. The full 300000-byte
    // size and progress at 100 show the handover came after a complete download.
    QTRY_COMPARE(accepted.count(), 1);
    QVERIFY(!form_->isVisible());
    QCOMPARE(opened_, QStringList{Temp("quenvar-update/quenvar.deb")});
    QCOMPARE(QFileInfo(opened_.first()).size(), 300000);
    QCOMPARE(Progress(), 100);
}

void CheckUpdatesFormTest::stopDuringADownloadRollsBack() {
    server_->Serve("one.bin", "first");
    server_->Serve("big.bin", std::string(600000, 'b'));
    // one.bin completes first. The stall/ prefix on big.bin's URL is what leaves it half sent, as
    // the progress check below expects.
    ServeManifest(
        "99.0.0.0", "Notes",
        {{"%Temp%/first/one.bin", "one.bin"}, {"%Temp%/stalled/big.bin", "stall/big.bin"}});
    form_ = OpenForm();
    ButtonCheck()->click();
    QTRY_COMPARE(Role(), int(TCheckUpdatesForm::RoleInstall));
    ButtonCheck()->click();
    // The target folder "stalled" exists only once its download has begun, which is what rollback
    // must remove.
    QTRY_VERIFY(Progress() > 0 && fs::exists(Temp("stalled").toStdString()));
    QTRY_COMPARE(Progress(), 50);  // the server sends half of the file, then stalls
    Shot("3-stop");

    // Stop disables the button synchronously; the rollback itself finishes later, hence the
    // retrying check of the memo.
    ButtonCheck()->click();
    QVERIFY(!ButtonCheck()->isEnabled());
    QTRY_VERIFY(Memo().startsWith("The update was stopped."));
    Shot("4-stopped");
    QVERIFY2(Memo().contains("rolled back"), qPrintable(Memo()));
    QVERIFY(!fs::exists(Temp("stalled").toStdString()));
    // After a stop the dialog stays open with Stop disabled, so no further action is offered and
    // nothing is handed over.
    QCOMPARE(ButtonCheck()->text(), QString("Stop"));
    QVERIFY(!ButtonCheck()->isEnabled());
    QVERIFY(form_->isVisible());
    QVERIFY(opened_.isEmpty());
}

void CheckUpdatesFormTest::aFailedDownloadIsReported() {
    server_->Serve("big.bin", std::string(100000, 'b'));
    // The cut/ prefix makes this download fail; the memo must name the resolved local path and
    // report the rollback of folder q.
    ServeManifest("99.0.0.0", "Notes", {{"%Temp%/q/big.bin", "cut/big.bin"}});
    form_ = OpenForm();
    ButtonCheck()->click();
    QTRY_COMPARE(Role(), int(TCheckUpdatesForm::RoleInstall));
    ButtonCheck()->click();
    QTRY_VERIFY(Memo().startsWith("The download of"));
    QVERIFY2(Memo().contains(Temp("q/big.bin")) && Memo().contains("rolled back"),
             qPrintable(Memo()));
    QVERIFY(!fs::exists(Temp("q").toStdString()));
    QVERIFY(opened_.isEmpty());
}

void CheckUpdatesFormTest::anUnreachableManifestLeavesOnlyClose() {
    form_ = OpenForm();  // nothing served: the manifest answers 404
    ButtonCheck()->click();
    QTRY_COMPARE(Memo(), QString("The update server could not be resolved."));
    Shot("5-unreachable");
    // Without a manifest the action button stays disabled in the Check role, leaving Close as the
    // only way out.
    QVERIFY(!ButtonCheck()->isEnabled());
    QCOMPARE(Role(), int(TCheckUpdatesForm::RoleCheck));
    QVERIFY(form_->findChild<QPushButton*>("ButtonClose")->isEnabled());
}

void CheckUpdatesFormTest::reopeningStartsAfresh() {
    ServeManifest("99.0.0.0", "Notes", {{"%Temp%/a.deb", "a.deb"}});
    form_ = OpenForm();
    ButtonCheck()->click();
    QTRY_COMPARE(Role(), int(TCheckUpdatesForm::RoleInstall));
    // The dialog is closed while Install is on offer, to show that this state does not survive
    // into the next dialog.
    form_->findChild<QPushButton*>("ButtonClose")->click();
    QVERIFY(!form_->isVisible());

    // The new dialog is built before the old one is destroyed, yet it starts in the Check role
    // with an empty memo.
    form_ = OpenForm();
    QCOMPARE(ButtonCheck()->text(), QString("Check for Updates"));
    QCOMPARE(Role(), int(TCheckUpdatesForm::RoleCheck));
    QVERIFY(Memo().isEmpty());
}

QTEST_MAIN(CheckUpdatesFormTest)
#include "CheckUpdatesFormTest.moc"
