#pragma once

#include <QDialog>
#include <QString>

#include "platform/DateTime.h"

namespace quenvar::ui {

// The details window: a process's last statement with SQL colouring, or an alert's full text.
// Shown modally; Esc closes it.
class TTrackForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrackForm(QWidget* parent = nullptr);

    // The statement on the SQL page, read-only, under the given caption.
    void ShowSQL(const QString& caption, const QString& text);
    // An alert on the Text page: its time, message, mail status and the mail's result.
    void ShowText(const QString& caption, const QString& message, const QString& statusText,
                  const QString& result, TDateTime time);
};

}  // namespace quenvar::ui
