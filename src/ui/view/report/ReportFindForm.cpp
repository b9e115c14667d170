/*
 * Modal "Find text" dialog holding the search text and two check boxes, read and set through plain
 * accessors over its child widgets. Execute either shows the dialog or, when a test answer is
 * pending, passes the dialog to that callback instead and returns its result.
 */
#include "view/report/ReportFindForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace quenvar::ui {

namespace {
// One pending answer shared by every instance, kept in a function-local static.
TReportFindForm::Answer& NextAnswer() {
    static TReportFindForm::Answer answer;
    return answer;
}
}  // namespace

TReportFindForm::TReportFindForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TReportFindForm"));
    setWindowTitle(QStringLiteral("Find text"));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("EditFindText"));
    text_->setMinimumWidth(260);
    caseSensitive_ = new QCheckBox(QStringLiteral("Case sensitive"), this);
    caseSensitive_->setObjectName(QStringLiteral("CheckBoxCaseSensitive"));
    fromTop_ = new QCheckBox(QStringLiteral("Search from top"), this);
    fromTop_->setObjectName(QStringLiteral("CheckBoxSearchFromTop"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Find"));
    // Find accepts at once; the text is not checked here, so an empty search is returned as
    // accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Find text"), text_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(caseSensitive_);
    layout->addWidget(fromTop_);
    layout->addWidget(buttons);
}

QString TReportFindForm::Text() const {
    return text_->text();
}
void TReportFindForm::SetText(const QString& text) {
    text_->setText(text);
}
bool TReportFindForm::CaseSensitive() const {
    return caseSensitive_->isChecked();
}
void TReportFindForm::SetCaseSensitive(bool value) {
    caseSensitive_->setChecked(value);
}
bool TReportFindForm::SearchFromTop() const {
    return fromTop_->isChecked();
}
void TReportFindForm::SetSearchFromTop(bool value) {
    fromTop_->setChecked(value);
}

void TReportFindForm::setNextAnswer(Answer answer) {
    NextAnswer() = std::move(answer);
}

bool TReportFindForm::Execute() {
    // std::exchange empties the pending answer, so it serves exactly one Execute call.
    if (Answer answer = std::exchange(NextAnswer(), Answer()))
        return answer(*this);
    // Selecting the previous text lets a new search be typed straight over it.
    text_->selectAll();
    text_->setFocus();
    return exec() == QDialog::Accepted;
}

}  // namespace quenvar::ui
