/*
 * Builds a dialog with one labelled address edit and OK and Cancel buttons. Every text change and
 * every showing re-run the engine's address check, and that check is the only thing that enables
 * OK. Address returns the edit's text exactly as it stands, untrimmed.
 */
#include "dialogs/SendToForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "dialogs/DialogLayout.h"
#include "engine/notify/EmailAddress.h"

namespace quenvar::ui {

TSendToForm::TSendToForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SendToForm"));
    setWindowTitle(QStringLiteral("Send To"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    editAddress_ = new QLineEdit(this);
    editAddress_->setObjectName(QStringLiteral("EditAddress"));
    // The edit is wide enough for about 36 average characters, and the stretch of 1 below also
    // gives it the row's spare width.
    editAddress_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    labelSendTo_ = new QLabel(QStringLiteral("Send to"), this);
    labelSendTo_->setObjectName(QStringLiteral("LabelSendTo"));
    labelSendTo_->setBuddy(editAddress_);
    row->addWidget(labelSendTo_);
    row->addWidget(editAddress_, 1);
    layout->addLayout(row);
    const TDialogButtons buttons = AddOkCancelButtons(this, layout, "btnOK", "btnCancel");
    btnOK_ = buttons.ok;
    btnCancel_ = buttons.cancel;
    connect(editAddress_, &QLineEdit::textChanged, this, &TSendToForm::EditAddressChange);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Sets OK's state for the initial text before the dialog is ever shown.
    EditAddressChange();
}

QString TSendToForm::Address() const {
    return editAddress_->text();
}

void TSendToForm::EditAddressChange() {
    // The text is converted to std::string for the engine's check, and OK follows the result on
    // every keystroke.
    btnOK_->setEnabled(IsValidEmail(editAddress_->text().toStdString()));
}

void TSendToForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The check runs again on each showing, and the caret goes into the edit so an address can be
    // typed at once.
    EditAddressChange();
    editAddress_->setFocus();
}

}  // namespace quenvar::ui
