/*
 * Modal dialog gathering mail settings and content for sending a report. Edits made through Edit
 * carry kRememberedTag. The TFormSettings helper restores their values when the dialog is built
 * and stores them after an accepted Execute; the password edit is made without the tag. Once
 * Execute returns true, the caller reads the fields through Settings and Content as TMailSettings
 * and TMailContent.
 */
#include "view/report/ReportMailForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "windows/FormSettings.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

namespace {
TReportMailForm::Answer& NextAnswer() {
    static TReportMailForm::Answer answer;
    return answer;
}
}  // namespace

TReportMailForm::TReportMailForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TReportMailForm"));
    setWindowTitle(QStringLiteral("Send by E-mail"));
    to_ = Edit(QStringLiteral("EditAddress"));
    from_ = Edit(QStringLiteral("EditFromAddress"));
    subject_ = Edit(QStringLiteral("EditSubject"));
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("MemoMessage"));
    message_->setProperty("tag", kRememberedTag);
    message_->setFixedHeight(80);
    host_ = Edit(QStringLiteral("EditHost"));
    port_ = Edit(QStringLiteral("EditPort"));
    // The port accepts 1 to 65535 and starts at 25.
    port_->setValidator(new QIntValidator(1, 65535, port_));
    port_->setText(QStringLiteral("25"));
    login_ = Edit(QStringLiteral("EditLogin"));
    password_ = Edit(QStringLiteral("EditPassword"), false);
    password_->setEchoMode(QLineEdit::Password);
    to_->setPlaceholderText(QStringLiteral("name@example.com, other@example.com"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("To"), to_);
    form->addRow(QStringLiteral("From"), from_);
    form->addRow(QStringLiteral("Subject"), subject_);
    form->addRow(QStringLiteral("Message"), message_);
    form->addRow(QStringLiteral("SMTP server"), host_);
    form->addRow(QStringLiteral("Port"), port_);
    form->addRow(QStringLiteral("Login"), login_);
    form->addRow(QStringLiteral("Password"), password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Send"));
    // Send closes the dialog only when Validate passes; otherwise its warning shows and the dialog
    // stays open for editing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Validate())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // Values only, not window position, for widgets carrying kRememberedTag. Restore runs after
    // all edits exist and are tagged.
    settings_ = new TFormSettings(this);
    settings_->SetSavePosition(false);
    settings_->SetSaveValues(true);
    settings_->SetLoadValues(true);
    settings_->SetTag(kRememberedTag);
    settings_->Restore();
}

TReportMailForm::~TReportMailForm() = default;

// With remembered false the edit gets no tag, so it is left out of the tagged fields.
QLineEdit* TReportMailForm::Edit(const QString& name, bool remembered) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (remembered)
        edit->setProperty("tag", kRememberedTag);
    return edit;
}

bool TReportMailForm::Validate() {
    // Only To and the SMTP server are required; whitespace alone counts as empty.
    if (to_->text().trimmed().isEmpty() || host_->text().trimmed().isEmpty()) {
        MessageBox::warning(this,
                            QStringLiteral("Please enter the addresses and the SMTP server."));
        return false;
    }
    return true;
}

void TReportMailForm::setNextAnswer(Answer answer) {
    NextAnswer() = std::move(answer);
}

bool TReportMailForm::Execute() {
    bool accepted = false;
    if (Answer answer = std::exchange(NextAnswer(), Answer()))
        accepted = answer(*this);
    else
        accepted = exec() == QDialog::Accepted;
    // Values are stored on any acceptance, including one given by a test answer.
    if (accepted)
        settings_->Store();
    return accepted;
}

TMailSettings TReportMailForm::Settings() const {
    TMailSettings settings;
    settings.Host = host_->text().trimmed().toStdString();
    // The validator still lets the field be empty; toInt then gives 0, and the port falls back to
    // 25.
    settings.Port = port_->text().toInt();
    if (settings.Port <= 0)
        settings.Port = 25;
    settings.Account = login_->text().trimmed().toStdString();
    settings.Password = password_->text().toStdString();
    const QString from = from_->text().trimmed();
    settings.Sender =
        (from.isEmpty() ? to_->text().split(QLatin1Char(',')).first().trimmed() : from)
            .toStdString();
    // Recipients keep the raw comma-separated text, untrimmed.
    settings.Recipients = to_->text().toStdString();
    return settings;
}

TMailContent TReportMailForm::Content() const {
    TMailContent content;
    content.Subject = subject_->text().toStdString();
    content.Body = message_->toPlainText().toStdString();
    return content;
}

}  // namespace quenvar::ui
