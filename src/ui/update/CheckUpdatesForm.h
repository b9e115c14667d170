#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>

#include "engine/update/UpgradeOutcome.h"
#include "engine/update/Upgrader.h"
#include "ui/update/BackgroundJob.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quenvar::ui {

// "Online Update": looks for a newer version and installs it. One button walks through three
// roles, kept in its "Tag" property: 0 "Check for Updates", 1 "Install", 2 "Stop". Checks and
// downloads run on a worker thread; the upgrader's events come back by queued calls. After every
// file is downloaded the dialog closes and hands the last file to the desktop, which opens it
// with its program for the type (a .deb in the package installer); nothing downloaded is ever
// run by Quenvar itself.
//
//   TCheckUpdatesForm::ShowModal(mainWindow);
class TCheckUpdatesForm : public QDialog {
    Q_OBJECT

public:
    enum Role { RoleCheck = 0, RoleInstall = 1, RoleStop = 2 };
    using FileOpener = std::function<void(const QString& localFile)>;

    explicit TCheckUpdatesForm(QWidget* parent = nullptr);
    ~TCheckUpdatesForm() override;

    // Creates the dialog, shows it modally and frees it.
    static int ShowModal(QWidget* parent);

    // What hands the last downloaded file to the desktop (tests record it instead).
    void SetFileOpener(FileOpener opener) { openFile_ = std::move(opener); }

    TUpgrader& Upgrader() { return upgrader_; }

private:
    void BuildControls();
    void FormCreate();
    void ButtonCheckClick();
    void StartCheck();
    void StartInstall();
    void CheckDone(bool updateFound, const QString& latestVersion, const QString& info);
    void OperationFailed(const QString& message);
    void InstallDone(const TUpgradeOutcome& outcome);
    void UpgraderProgress2(int singleProgress);
    void UpgraderFileEnd(const QString& localFile);
    void UpgraderFinish();
    void SetRole(Role role, const QString& caption);
    void PostToUi(std::function<void()> call);
    void SetBusy(bool busy);

    QLabel* labelTitle_ = nullptr;
    QPlainTextEdit* memoInfo_ = nullptr;
    QProgressBar* progressBarDownload_ = nullptr;
    QPushButton* buttonCheck_ = nullptr;
    QPushButton* buttonClose_ = nullptr;

    TUpgrader upgrader_;
    QString lastLocalFile_;
    std::atomic<int> lastPercentPosted_{-1};
    FileOpener openFile_;
    BackgroundJob worker_;
};

}  // namespace quenvar::ui
