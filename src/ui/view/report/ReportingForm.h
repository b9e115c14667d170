#pragma once

#include <QDialog>
#include <functional>

#include "platform/DateTime.h"

class QDateEdit;
class QTimeEdit;
class QPushButton;

namespace quenvar::ui {

// "Report configuration": the period of a report. One dialog for the whole program run, only
// hidden between uses, so it keeps the period last chosen; at first it proposes the day of its
// creation from 00:00:00.001 to 23:59:59.
class TReportingForm : public QDialog {
    Q_OBJECT
public:
    // The program's dialog, created at the first call.
    static TReportingForm& Instance();

    explicit TReportingForm(QWidget* parent = nullptr);

    // Shows the dialog modally; true when it closed with "Generate Report".
    bool Execute(QWidget* owner);

    // The whole days of the date picker plus the time picker's time of day.
    TDateTime PeriodStart() const;
    TDateTime PeriodEnd() const;

    // Test hook: the next Execute calls answer with the dialog instead of showing it.
    using Answer = std::function<bool(TReportingForm&)>;
    static void setNextAnswer(Answer answer);

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QDateEdit* startDate_;
    QTimeEdit* startTime_;
    QDateEdit* endDate_;
    QTimeEdit* endTime_;
    QPushButton* generate_;
};

}  // namespace quenvar::ui
