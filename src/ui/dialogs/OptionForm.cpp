/*
 * A modal options dialog with five pages chosen from a side list; each page is built by its own
 * member and stacked in list order. The controls are filled from a snapshot of the options store
 * at construction and on every show the program makes. The enabling rules run after each fill.
 * ApplyOptions writes a modified snapshot back through SaveAs. The test mail calls the injected
 * sender on a worker thread. While it is out, sending_ blocks Cancel, close and a second send. The
 * result comes back through the event loop to TestMailDone.
 */
#include "dialogs/OptionForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "dialogs/DialogHelp.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/NumberFieldFilter.h"
#include "dialogs/SendToForm.h"
#include "dialogs/UpDownEdit.h"
#include "engine/options/Options.h"
#include "windows/HelpTopics.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

// Fixed body and subject of the test mail assembled in btnTestEmailClick.
const char* const TOptionForm::kTestMailBody =
    "Quenvar has succesfully sent emails using your mail server settings. Please disregard this "
    "email.";
const char* const TOptionForm::kTestMailSubject = "Quenvar test mail";

namespace {

// Error text for a port that does not parse; for example, "abc" yields 'abc' wrapped in quotes,
// followed by "is not a valid integer value".
QString NotAnInteger(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// CheckBox, Label and LineEdit each create a control with its object name and page parent in one
// call.
QCheckBox* CheckBox(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLabel* Label(const QString& name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* LineEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// The fixed width is the advance of "00000" plus 36 pixels, so it grows with the font.
TUpDownEdit* NumberEdit(const QString& editName, const QString& upDownName, QWidget* parent) {
    auto* edit = new TUpDownEdit(1, 60, false, parent);
    edit->Edit()->setObjectName(editName);
    edit->UpDown()->setObjectName(upDownName);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 36);
    return edit;
}

// Shared page margins: 12 pixels on the left and 8 on the other sides.
QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 8, 8, 8);
    return layout;
}

}  // namespace

// sendMail_ starts as SendMail; SetMailSender can replace it before a test mail is sent.
TOptionForm::TOptionForm(QWidget* parent) : QDialog(parent), sendMail_(SendMail) {
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(QStringLiteral("Options"));

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    listView_ = new QListWidget(this);
    listView_->setObjectName(QStringLiteral("ListView"));
    // These rows must follow the order of the pages table below, because SelectPage and
    // ListViewChange use a row number directly as a page index.
    listView_->addItems({QStringLiteral("General"), QStringLiteral("Monitor"),
                         QStringLiteral("Data"), QStringLiteral("Alerts"),
                         QStringLiteral("Mail Server")});
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setSpacing(2);
    // Wide enough for the longest caption, "Mail Server", plus 40 pixels.
    listView_->setFixedWidth(
        listView_->fontMetrics().horizontalAdvance(QStringLiteral("Mail Server")) + 40);
    body->addWidget(listView_);

    pageControl_ = new QStackedWidget(this);
    pageControl_->setObjectName(QStringLiteral("cxPageControl"));
    // Each builder creates its page without a parent and stores its controls in members; addWidget
    // then reparents the page to the stack. The table order gives the indices 0 to 4 that
    // HelpTopic and ApplyOptions depend on (4 is the mail page), so pages must be added here
    // before any member reads a control.
    const struct {
        const char* name;
        QWidget* (TOptionForm::*build)();
    } pages[] = {{"cxTabGeneral", &TOptionForm::BuildGeneralPage},
                 {"cxTabMonitor", &TOptionForm::BuildMonitorPage},
                 {"cxTabData", &TOptionForm::BuildDataPage},
                 {"cxTabAlerts", &TOptionForm::BuildAlertsPage},
                 {"cxTabMailSetting", &TOptionForm::BuildMailPage}};
    for (const auto& page : pages) {
        QWidget* widget = (this->*page.build)();
        widget->setObjectName(QString::fromLatin1(page.name));
        pageControl_->addWidget(widget);
    }
    // The frame gives the stacked pages a panel border next to the list.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(pageControl_);
    body->addWidget(frame, 1);
    layout->addLayout(body, 1);

    // Apply is appended after Cancel, so the row reads OK, Cancel, Apply.
    const TDialogButtons buttons = AddOkCancelButtons(this, layout, "OkButton", "CancelButton");
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    btnApply_ = new QPushButton(QStringLiteral("&Apply"), this);
    btnApply_->setObjectName(QStringLiteral("btnApply"));
    buttons.row->addWidget(btnApply_);

    connect(listView_, &QListWidget::currentRowChanged, this, &TOptionForm::ListViewChange);
    // itemClicked also fires when the clicked row is already current, which currentRowChanged does
    // not.
    connect(listView_, &QListWidget::itemClicked, this, &TOptionForm::ListViewChange);
    connect(okButton_, &QPushButton::clicked, this, &TOptionForm::OkButtonClick);
    // Cancel goes through the overridden reject, so it does nothing while a test mail is out.
    connect(cancelButton_, &QPushButton::clicked, this, &TOptionForm::reject);
    connect(btnApply_, &QPushButton::clicked, this, &TOptionForm::btnApplyClick);

    // The help helper gets a callback rather than a fixed topic; the callback reads the page shown
    // at the moment it is called.
    new TDialogHelp(this, [this] { return HelpTopic(); });
    // SelectPage runs here, after the buttons exist, because every page and the list are already
    // built.
    SelectPage(0);
    FillControls(Options.Snapshot());
    // Never smaller than 560 by 360, even if the content asks for less.
    resize(sizeHint().expandedTo(QSize(560, 360)));
}

QWidget* TOptionForm::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* layout = PageLayout(page);
    checkBoxAutoStartup_ = CheckBox(QStringLiteral("CheckBoxAutoStartup"),
                                    QStringLiteral("&Launch Quenvar on windows startup"), page);
    checkBoxAutoStart_ = CheckBox(QStringLiteral("CheckBoxAutoStart"),
                                  QStringLiteral("&Auto start monitor on Quenvar startup"), page);
    checkBoxAutoMinimize_ =
        CheckBox(QStringLiteral("CheckBoxAutoMinimize"),
                 QStringLiteral("&Minimize to system tray when starting Quenvar"), page);
    checkBoxShowMonitorWindow_ =
        CheckBox(QStringLiteral("CheckBoxShowMonitorWindow"),
                 QStringLiteral("&Show drop zone window on Quenvar startup"), page);
    for (QCheckBox* box : {checkBoxAutoStartup_, checkBoxAutoStart_, checkBoxAutoMinimize_,
                           checkBoxShowMonitorWindow_})
        layout->addWidget(box);
    checkBoxAutoStartup_->setToolTip(
        QStringLiteral("Adds Quenvar to the programs your desktop starts when you log in "
                       "(an autostart entry)"));
    // Each page ends with a stretch so its controls stay at the top when the dialog is enlarged.
    layout->addStretch(1);
    return page;
}

QWidget* TOptionForm::BuildMonitorPage() {
    auto* page = new QWidget;
    auto* layout = PageLayout(page);
    auto* row = new QHBoxLayout;
    labelInterval_ =
        Label(QStringLiteral("LabelInterval"), QStringLiteral("Auto-refresh every:"), page);
    interval_ = NumberEdit(QStringLiteral("EditInterval"), QStringLiteral("UpDown"), page);
    labelInterval_->setBuddy(interval_->Edit());
    labelIntervalSeconds_ =
        Label(QStringLiteral("LabelIntervalSeconds"), QStringLiteral("second(s)"), page);
    row->addWidget(labelInterval_);
    row->addWidget(interval_);
    row->addWidget(labelIntervalSeconds_);
    row->addStretch(1);
    layout->addLayout(row);
    checkBoxLatch_ =
        CheckBox(QStringLiteral("CheckBoxLatch"), QStringLiteral("Ignore LATCH waits"), page);
    checkBoxReconnect_ =
        CheckBox(QStringLiteral("CheckBoxReconnect"),
                 QStringLiteral("Auto-reconnect when network or SQL Server occur error"), page);
    layout->addWidget(checkBoxLatch_);
    layout->addWidget(checkBoxReconnect_);
    auto* logRow = new QHBoxLayout;
    // Indented 20 pixels so the log row sits under the reconnect box that enables it.
    logRow->setContentsMargins(20, 0, 0, 0);
    labelLogFile_ = Label(QStringLiteral("LabelLogFile"), QStringLiteral("Error log file"), page);
    editLogFile_ = LineEdit(QStringLiteral("EditLogFile"), page);
    labelLogFile_->setBuddy(editLogFile_);
    btnLogFile_ = new QToolButton(page);
    btnLogFile_->setObjectName(QStringLiteral("btnLogFile"));
    btnLogFile_->setText(QStringLiteral("..."));
    logRow->addWidget(labelLogFile_);
    logRow->addWidget(editLogFile_, 1);
    logRow->addWidget(btnLogFile_);
    layout->addLayout(logRow);
    layout->addStretch(1);
    // toggled keeps the log file label, edit and browse button enabled only while reconnect is
    // checked.
    connect(checkBoxReconnect_, &QCheckBox::toggled, this, &TOptionForm::CheckBoxReconnectClick);
    connect(btnLogFile_, &QToolButton::clicked, this, &TOptionForm::btnLogFileClick);
    return page;
}

QWidget* TOptionForm::BuildDataPage() {
    auto* page = new QWidget;
    auto* layout = PageLayout(page);
    labelAutoDelete_ = Label(
        QStringLiteral("LabelAutoDelete"),
        QStringLiteral("All monitor data are recorded to a inner database file, these records "
                       "will take some disk spaces . You can specify days keep these records."),
        page);
    labelAutoDelete_->setWordWrap(true);
    layout->addWidget(labelAutoDelete_);
    layout->addSpacing(6);
    auto* row = new QHBoxLayout;
    checkBoxAutoDelete_ = CheckBox(QStringLiteral("CheckBoxAutoDelete"),
                                   QStringLiteral("Delete records older then"), page);
    autoDelete_ = NumberEdit(QStringLiteral("EditAutoDeleteSeconds"),
                             QStringLiteral("AutoDeleteUpDown"), page);
    // The day and alert-second fields and the port take the digit filter; the refresh interval
    // does not, and ApplyOptions falls back to 2 when its text does not parse.
    TNumberFieldFilter::Install(autoDelete_->Edit());
    labelAutoDeleteDays_ =
        Label(QStringLiteral("LabelAutoDeleteDays"), QStringLiteral("day(s) automatically"), page);
    row->addWidget(checkBoxAutoDelete_);
    row->addWidget(autoDelete_);
    row->addWidget(labelAutoDeleteDays_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

QWidget* TOptionForm::BuildAlertsPage() {
    auto* page = new QWidget;
    auto* layout = PageLayout(page);
    checkBoxUseAlerts_ =
        CheckBox(QStringLiteral("CheckBoxUseAlerts"), QStringLiteral("Enabled Alerts"), page);
    layout->addWidget(checkBoxUseAlerts_);
    auto* grid = new QGridLayout;
    // Columns 0 and 1 have minimum widths that indent two steps. The seconds row and the mail box
    // sit one step under Enabled Alerts. The Send To row, in columns 2 and 3, sits a further step
    // under the mail box.
    grid->setColumnMinimumWidth(0, 20);
    labelSendMail_ =
        Label(QStringLiteral("LabelSendMail"),
              QStringLiteral("Send you a message when the blocks that took longer than"), page);
    labelSendMail_->setWordWrap(true);
    grid->addWidget(labelSendMail_, 0, 1, 1, 3);
    alertsSeconds_ = NumberEdit(QStringLiteral("EditAlertsSeconds"),
                                QStringLiteral("UpDownAlertsSetting"), page);
    TNumberFieldFilter::Install(alertsSeconds_->Edit());
    labelSendMail_->setBuddy(alertsSeconds_->Edit());
    labelAlertSeconds_ =
        Label(QStringLiteral("LabelAlertSeconds"), QStringLiteral("second(s)"), page);
    auto* secondsRow = new QHBoxLayout;
    secondsRow->addWidget(alertsSeconds_);
    secondsRow->addWidget(labelAlertSeconds_);
    secondsRow->addStretch(1);
    grid->addLayout(secondsRow, 1, 1, 1, 3);
    checkBoxSendMail_ = CheckBox(QStringLiteral("CheckBoxSendMail"),
                                 QStringLiteral("Send Email notification"), page);
    grid->addWidget(checkBoxSendMail_, 2, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 20);
    mailSendToLabel_ = Label(QStringLiteral("MailSendToLabel"), QStringLiteral("Send To"), page);
    mailSendToEdit_ = LineEdit(QStringLiteral("MailSendToEdit"), page);
    mailSendToLabel_->setBuddy(mailSendToEdit_);
    grid->addWidget(mailSendToLabel_, 3, 2);
    grid->addWidget(mailSendToEdit_, 3, 3);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    connect(checkBoxUseAlerts_, &QCheckBox::toggled, this, &TOptionForm::CheckBoxUseAlertsClick);
    // Both boxes run the same rule, because the Send To row depends on both of them.
    connect(checkBoxSendMail_, &QCheckBox::toggled, this, &TOptionForm::CheckBoxUseAlertsClick);
    connect(mailSendToEdit_, &QLineEdit::textChanged, this, &TOptionForm::MailServerEditChange);
    return page;
}

QWidget* TOptionForm::BuildMailPage() {
    auto* page = new QWidget;
    auto* layout = PageLayout(page);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Names each label, makes it the buddy of its edit and adds the pair as one form row.
    auto addRow = [form, page](const QString& labelName, const QString& caption, QLineEdit* edit) {
        QLabel* label = Label(labelName, caption, page);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    mailServerEdit_ = LineEdit(QStringLiteral("MailServerEdit"), page);
    mailPortEdit_ = LineEdit(QStringLiteral("MailPortEdit"), page);
    // The port is capped at the width of ten zero glyphs plus 16 pixels, so it does not stretch
    // with the form.
    mailPortEdit_->setMaximumWidth(
        mailPortEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    TNumberFieldFilter::Install(mailPortEdit_);
    mailAccountEdit_ = LineEdit(QStringLiteral("MailAccountEdit"), page);
    mailPasswordEdit_ = LineEdit(QStringLiteral("MailPasswordEdit"), page);
    mailPasswordEdit_->setEchoMode(QLineEdit::Password);
    mailPasswordEdit_->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    mailFromAddresEdit_ = LineEdit(QStringLiteral("MailFromAddresEdit"), page);
    addRow(QStringLiteral("MailServerLabel"), QStringLiteral("Mail Server"), mailServerEdit_);
    addRow(QStringLiteral("MailPortLabel"), QStringLiteral("Port"), mailPortEdit_);
    addRow(QStringLiteral("MailAccountLabel"), QStringLiteral("Account"), mailAccountEdit_);
    addRow(QStringLiteral("MailPasswordLabel"), QStringLiteral("Password"), mailPasswordEdit_);
    addRow(QStringLiteral("MailFromAddressLabel"), QStringLiteral("Sent from"),
           mailFromAddresEdit_);
    layout->addLayout(form);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    btnTestEmail_ = new QPushButton(QStringLiteral("Test Email"), page);
    btnTestEmail_->setObjectName(QStringLiteral("btnTestEmail"));
    // Without auto-default, focusing this button does not take Enter away from the default OK
    // button.
    btnTestEmail_->setAutoDefault(false);
    testRow->addWidget(btnTestEmail_);
    layout->addLayout(testRow);
    layout->addStretch(1);
    connect(mailServerEdit_, &QLineEdit::textChanged, this, &TOptionForm::MailServerEditChange);
    connect(btnTestEmail_, &QPushButton::clicked, this, &TOptionForm::btnTestEmailClick);
    return page;
}

// Indices outside 0 to 4, such as -1 or 5, are ignored. Setting the list row emits
// currentRowChanged, which sets the same page again.
void TOptionForm::SelectPage(int index) {
    if (index < 0 || index >= kPageCount)
        return;
    pageControl_->setCurrentIndex(index);
    listView_->setCurrentRow(index);
}

int TOptionForm::PageIndex() const {
    return pageControl_->currentIndex();
}

QString TOptionForm::HelpTopic() const {
    // The topics follow page order. An index outside the range, such as -1 for an empty stack,
    // falls back to the General topic.
    static const QString topics[kPageCount] = {
        HelpTopics::kOptionsGeneral, HelpTopics::kOptionsMonitor, HelpTopics::kOptionsData,
        HelpTopics::kOptionsAlerts, HelpTopics::kOptionsMail};
    const int index = PageIndex();
    return index >= 0 && index < kPageCount ? topics[index] : HelpTopics::kOptionsGeneral;
}

void TOptionForm::ListViewChange() {
    const int row = listView_->currentRow();
    // The page changes only when a row is current and its item is selected, so losing the
    // selection leaves the page as it is.
    if (row >= 0 && row < kPageCount && listView_->currentItem() &&
        listView_->currentItem()->isSelected())
        pageControl_->setCurrentIndex(row);
}

void TOptionForm::FillControls(const TOption& o) {
    // Every control is set before the three enabling rules run at the end, so the rules read the
    // final states.
    checkBoxAutoStartup_->setChecked(o.AutoRun);
    checkBoxAutoStart_->setChecked(o.AutoStart);
    checkBoxAutoMinimize_->setChecked(o.AutoMinimize);
    checkBoxShowMonitorWindow_->setChecked(o.ShowMonitorWindow);
    interval_->Edit()->setText(QString::number(o.RefreshInterval));
    checkBoxLatch_->setChecked(o.IgnoreLatch);
    checkBoxReconnect_->setChecked(o.AutoReconnect);
    editLogFile_->setText(QString::fromStdString(o.LogFile));
    // Shows the start of a long path rather than its end.
    editLogFile_->setCursorPosition(0);
    checkBoxAutoDelete_->setChecked(o.DeleteSetting);
    autoDelete_->Edit()->setText(QString::number(o.DeleteDays));
    checkBoxUseAlerts_->setChecked(o.AlertSetting);
    alertsSeconds_->Edit()->setText(QString::number(o.AlertSeconds));
    mailServerEdit_->setText(QString::fromStdString(o.SMTPServer));
    mailPortEdit_->setText(QString::number(o.SMTPPort));
    mailAccountEdit_->setText(QString::fromStdString(o.SMTPAccount));
    mailPasswordEdit_->setText(QString::fromStdString(o.SMTPPassword));
    mailFromAddresEdit_->setText(QString::fromStdString(o.SMTPSender));
    checkBoxSendMail_->setChecked(o.SentToSetting);
    mailSendToEdit_->setText(QString::fromStdString(o.SendTo));
    // The rules are called directly because setChecked and setText signal only when a value
    // changes; an unchanged box would otherwise keep stale enabling.
    CheckBoxReconnectClick();
    CheckBoxUseAlertsClick();
    MailServerEditChange();
}

void TOptionForm::CheckBoxReconnectClick() {
    const bool on = checkBoxReconnect_->isChecked();
    labelLogFile_->setEnabled(on);
    editLogFile_->setEnabled(on);
    btnLogFile_->setEnabled(on);
}

void TOptionForm::CheckBoxUseAlertsClick() {
    const bool alerts = checkBoxUseAlerts_->isChecked();
    labelSendMail_->setEnabled(alerts);
    alertsSeconds_->setEnabled(alerts);
    labelAlertSeconds_->setEnabled(alerts);
    checkBoxSendMail_->setEnabled(alerts);
    // Send To is enabled only when both boxes are checked; alerts on with mail off still disables
    // it.
    const bool sendTo = alerts && checkBoxSendMail_->isChecked();
    mailSendToLabel_->setEnabled(sendTo);
    mailSendToEdit_->setEnabled(sendTo);
}

void TOptionForm::MailServerEditChange() {
    // Test Email needs a server name, so an empty field disables it.
    btnTestEmail_->setEnabled(!mailServerEdit_->text().isEmpty());
}

void TOptionForm::btnLogFileClick() {
    QFileDialog dialog(this, QStringLiteral("Error log file"));
    dialog.setObjectName(QStringLiteral("dlgFileSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("Log File (*.log)"));
    dialog.setSizeGripEnabled(true);
    const QFileInfo current(editLogFile_->text());
    // With an empty field, the dialog opens in its default directory with no file chosen.
    if (!editLogFile_->text().isEmpty()) {
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    // Only an accepted choice replaces the field; Cancel leaves the old path.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        editLogFile_->setText(dialog.selectedFiles().first());
}

bool TOptionForm::ApplyOptions() {
    // Every check first: a wrong field changes nothing and keeps the dialog on that field.
    bool portOk = false;
    const int port = mailPortEdit_->text().toInt(&portOk);
    // Only the port rejects a bad value. An empty or non-numeric port shows the mail page with the
    // text selected, and nothing is saved.
    if (!portOk) {
        SelectPage(4);
        mailPortEdit_->setFocus();
        mailPortEdit_->selectAll();
        MessageBox::error(this, NotAnInteger(mailPortEdit_->text()));
        return false;
    }
    // The fields with a fallback take it silently.
    auto number = [](TUpDownEdit* edit, int fallback) {
        bool ok = false;
        const int value = edit->Edit()->text().toInt(&ok);
        if (ok)
            return value;
        // The fallback is written back into the field, so the field shows the value that was
        // saved; an empty interval becomes 2.
        edit->Edit()->setText(QString::number(fallback));
        return fallback;
    };
    // Starting from the snapshot keeps every option that has no control on this form.
    TOption o = Options.Snapshot();
    o.AutoRun = checkBoxAutoStartup_->isChecked();
    o.AutoStart = checkBoxAutoStart_->isChecked();
    o.AutoMinimize = checkBoxAutoMinimize_->isChecked();
    o.ShowMonitorWindow = checkBoxShowMonitorWindow_->isChecked();
    o.RefreshInterval = number(interval_, 2);
    o.IgnoreLatch = checkBoxLatch_->isChecked();
    o.AutoReconnect = checkBoxReconnect_->isChecked();
    o.LogFile = editLogFile_->text().toStdString();
    o.DeleteSetting = checkBoxAutoDelete_->isChecked();
    o.DeleteDays = number(autoDelete_, 10);
    o.AlertSetting = checkBoxUseAlerts_->isChecked();
    o.AlertSeconds = number(alertsSeconds_, 30);
    o.SMTPServer = mailServerEdit_->text().toStdString();
    // The port was parsed before any field was read, so reaching this point means it is valid.
    o.SMTPPort = port;
    o.SMTPAccount = mailAccountEdit_->text().toStdString();
    o.SMTPPassword = mailPasswordEdit_->text().toStdString();
    o.SMTPSender = mailFromAddresEdit_->text().toStdString();
    o.SentToSetting = checkBoxSendMail_->isChecked();
    o.SendTo = mailSendToEdit_->text().toStdString();
    // If SaveAs throws, its message is shown and false is returned, so OK keeps the dialog open;
    // fallback values already written to fields stay there.
    try {
        Options.SaveAs(o);
    } catch (const std::exception& error) {
        MessageBox::error(this, QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

void TOptionForm::btnApplyClick() {
    // The result is dropped; the dialog stays open whether saving worked or not.
    ApplyOptions();
}

void TOptionForm::OkButtonClick() {
    if (ApplyOptions())
        accept();
}

void TOptionForm::reject() {
    // While a test mail is out, Esc and Cancel are ignored, so the form stays alive for
    // TestMailDone.
    if (sending_)
        return;
    QDialog::reject();
}

void TOptionForm::closeEvent(QCloseEvent* event) {
    // The title bar close is blocked the same way while sending.
    if (sending_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TOptionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when restoring from
    // minimised; refilling then would wipe edits in progress, so only shows made by the program
    // refill the controls.
    if (event->spontaneous())
        return;
    // The options in effect, whatever was left in the controls by a Cancel.
    FillControls(Options.Snapshot());
}

void TOptionForm::btnTestEmailClick() {
    if (sending_)
        return;
    TSendToForm sendTo(this);
    // The recipient dialog comes first; rejecting it sends nothing and leaves the form idle.
    if (sendTo.exec() != QDialog::Accepted)
        return;
    bool portOk = false;
    const int port = mailPortEdit_->text().toInt(&portOk);
    // The button is on the mail page, which is already shown, so only the message is needed here
    // and no page switch.
    if (!portOk) {
        MessageBox::error(this, NotAnInteger(mailPortEdit_->text()));
        return;
    }
    TMailSettings settings;
    settings.Host = mailServerEdit_->text().toStdString();
    settings.Port = port;
    settings.Account = mailAccountEdit_->text().toStdString();
    settings.Password = mailPasswordEdit_->text().toStdString();
    settings.Sender = mailFromAddresEdit_->text().toStdString();
    // Recipients come only from the address typed in the recipient dialog, not from the Send To
    // field.
    settings.Recipients = sendTo.Address().toStdString();
    TMailContent content;
    content.Subject = kTestMailSubject;
    content.Body = kTestMailBody;

    // The SMTP exchange runs on a worker thread; the dialog waits, disabled, with the busy
    // cursor, and shows the result when it is back.
    sending_ = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The queued call checks this guard to see whether the form was destroyed while the mail was
    // out.
    QPointer<TOptionForm> self(this);
    // The thread works on copies of the sender, settings and content, so changes to the form
    // during the send do not reach it.
    auto send = sendMail_;
    QThread* worker = QThread::create([self, send, settings, content] {
        TMailResult result;
        try {
            // An exception from the sender becomes a failed result carrying its message, so
            // TestMailDone is reached either way.
            result = send(settings, content);
        } catch (const std::exception& error) {
            result.Sent = false;
            result.Text = error.what();
        }
        // Queued to qApp so it runs on the GUI thread, where widgets may be touched. The cursor is
        // restored there even if the form is already gone.
        QMetaObject::invokeMethod(
            qApp,
            [self, result] {
                QApplication::restoreOverrideCursor();
                if (self)
                    self->TestMailDone(result);
            },
            Qt::QueuedConnection);
    });
    // The worker frees itself once its function has returned.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TOptionForm::TestMailDone(const TMailResult& result) {
    // The busy state is cleared before the message box, so Cancel, close and Test Email work again
    // once it is dismissed.
    sending_ = false;
    setEnabled(true);
    if (result.Sent)
        MessageBox::information(this, QStringLiteral("Send test E-mail was successful."));
    else
        MessageBox::error(this, QString::fromStdString(result.Text));
}

}  // namespace quenvar::ui
