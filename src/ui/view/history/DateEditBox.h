#pragma once

#include <QDate>
#include <QWidget>

class QDateEdit;
class QToolButton;

namespace quenvar::ui {

// The History page's day chooser: a date edit with "Clear" and "Today" beside it. Every change
// of value is reported, by the user, by either button or by the program: Clear reports an
// invalid date, Today reports today even when it was shown already.
class TDateEditBox : public QWidget {
    Q_OBJECT
public:
    explicit TDateEditBox(QWidget* parent = nullptr);

    QDate Value() const;
    // Shows date; reports the change when it differs from the day shown.
    void SetValue(QDate date);

    QDateEdit* Editor() const { return editor_; }
    QToolButton* ClearButton() const { return clear_; }
    QToolButton* TodayButton() const { return today_; }

signals:
    void ValueChanged(QDate value);

private:
    QDateEdit* editor_;
    QToolButton* clear_;
    QToolButton* today_;
};

}  // namespace quenvar::ui
