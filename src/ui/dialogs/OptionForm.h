#pragma once

#include <QDialog>
#include <functional>

#include "engine/notify/MailSender.h"
#include "engine/options/Option.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quenvar::ui {

class TUpDownEdit;

// "Options": every option of the options store on five pages chosen from a list,
// Apply/OK/Cancel, and the test mail. Each time it is shown it is filled from the options in
// effect; Apply and OK check every field before anything changes.
class TOptionForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 5;

    explicit TOptionForm(QWidget* parent = nullptr);

    // Shows page index and selects its entry in the list.
    void SelectPage(int index);
    int PageIndex() const;
    // The help path of the page shown.
    QString HelpTopic() const;

    // Sets every control from options and runs the enabling rules.
    void FillControls(const TOption& options);

    // Apply: the number fields that fall back do so, every field is checked, then the options
    // are replaced and saved. false (with an error box, nothing changed) when a field is wrong.
    bool ApplyOptions();

    // The test mail goes through this (SendMail by default); tests may shorten its time-outs.
    void SetMailSender(std::function<TMailResult(const TMailSettings&, const TMailContent&)> send) {
        sendMail_ = std::move(send);
    }
    // True while the test mail is being sent.
    bool SendingMail() const { return sending_; }

    static const char* const kTestMailBody;
    static const char* const kTestMailSubject;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildMonitorPage();
    QWidget* BuildDataPage();
    QWidget* BuildAlertsPage();
    QWidget* BuildMailPage();
    void ListViewChange();
    void CheckBoxReconnectClick();
    void CheckBoxUseAlertsClick();
    void MailServerEditChange();
    void btnLogFileClick();
    void btnTestEmailClick();
    void btnApplyClick();
    void OkButtonClick();
    void TestMailDone(const TMailResult& result);

    std::function<TMailResult(const TMailSettings&, const TMailContent&)> sendMail_;
    bool sending_ = false;

    QListWidget* listView_;
    QStackedWidget* pageControl_;
    QCheckBox* checkBoxAutoStartup_;
    QCheckBox* checkBoxAutoStart_;
    QCheckBox* checkBoxAutoMinimize_;
    QCheckBox* checkBoxShowMonitorWindow_;
    QLabel* labelInterval_;
    TUpDownEdit* interval_;
    QLabel* labelIntervalSeconds_;
    QCheckBox* checkBoxLatch_;
    QCheckBox* checkBoxReconnect_;
    QLabel* labelLogFile_;
    QLineEdit* editLogFile_;
    QToolButton* btnLogFile_;
    QLabel* labelAutoDelete_;
    QCheckBox* checkBoxAutoDelete_;
    TUpDownEdit* autoDelete_;
    QLabel* labelAutoDeleteDays_;
    QCheckBox* checkBoxUseAlerts_;
    QLabel* labelSendMail_;
    TUpDownEdit* alertsSeconds_;
    QLabel* labelAlertSeconds_;
    QCheckBox* checkBoxSendMail_;
    QLabel* mailSendToLabel_;
    QLineEdit* mailSendToEdit_;
    QLineEdit* mailServerEdit_;
    QLineEdit* mailPortEdit_;
    QLineEdit* mailAccountEdit_;
    QLineEdit* mailPasswordEdit_;
    QLineEdit* mailFromAddresEdit_;
    QPushButton* btnTestEmail_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QPushButton* btnApply_;
};

}  // namespace quenvar::ui
