#pragma once

#include <QDialog>
#include <functional>

#include "engine/notify/MailSender.h"

class QLineEdit;
class QPlainTextEdit;

namespace quenvar::ui {

class TFormSettings;

// "Send by E-mail": where the report's PDF goes (addresses, subject, a message) and through
// which SMTP server (port 25 unless told otherwise, an optional login). Every value but the
// password is remembered for the user between uses.
class TReportMailForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportMailForm(QWidget* parent = nullptr);
    ~TReportMailForm() override;

    // Shows the dialog modally; true when the user asked to send. The values are stored then.
    bool Execute();

    TMailSettings Settings() const;
    TMailContent Content() const;  // subject and message; the caller attaches the report

    // Test hook: the next Execute call answers with the dialog instead of showing it.
    using Answer = std::function<bool(TReportMailForm&)>;
    static void setNextAnswer(Answer answer);

    static constexpr int kRememberedTag = -4;

private:
    QLineEdit* Edit(const QString& name, bool remembered = true);
    bool Validate();

    QLineEdit* to_;
    QLineEdit* from_;
    QLineEdit* subject_;
    QPlainTextEdit* message_;
    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* login_;
    QLineEdit* password_;
    TFormSettings* settings_;
};

}  // namespace quenvar::ui
