/*
 * A small dialog with a centred label as its only content. SetMessage and Message write and read
 * that label's text. The title-hint flags give it a title bar but no system buttons.
 */
#include "ui/windows/ProgressForm.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quenvar::ui {

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TProgressForm"));
    messageLabel_ = new QLabel(QStringLiteral("Message"), this);
    messageLabel_->setObjectName(QStringLiteral("MessageLabel"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(messageLabel_);
    resize(222, 35);
}

void TProgressForm::SetMessage(const QString& message) { messageLabel_->setText(message); }

QString TProgressForm::Message() const { return messageLabel_->text(); }

}  // namespace quenvar::ui
