/*
 * Builds and runs the modal dialog that picks a report period as two date-and-time pairs, and
 * turns each pair into one TDateTime. Instance keeps one parentless dialog alive until the
 * application is about to quit, so the pickers keep their last values between calls to Execute.
 * Execute first consumes a one-shot answer stored by setNextAnswer, which replaces showing the
 * dialog. Otherwise it centres the dialog on the owner's screen and runs it modally. Callers read
 * PeriodStart and PeriodEnd after Execute returns true. F1 and the caption bar's help button both
 * open the reporting help topic.
 */
#include "view/report/ReportingForm.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <utility>

#include "windows/HelpTopics.h"

namespace quenvar::ui {

namespace {

// Storage for the one-shot answer that setNextAnswer fills and Execute empties; an empty function
// means Execute shows the dialog.
TReportingForm::Answer& NextAnswer() {
    static TReportingForm::Answer answer;
    return answer;
}

// Milliseconds are carried into the result, so the default start of 00:00:00.001 stays one
// millisecond after midnight even though the time picker shows only seconds.
TDateTime Combine(const QDate& date, const QTime& time) {
    return EncodeDate(date.year(), date.month(), date.day()) +
           EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

// Each date picker starts at the current date, shows the system's long date format and opens a
// calendar popup; the object name lets the picker be found by name.
QDateEdit* DatePicker(const QString& name, QWidget* parent) {
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QLocale::system().dateFormat(QLocale::LongFormat));
    picker->setCalendarPopup(true);
    return picker;
}

QTimeEdit* TimePicker(const QString& name, const QTime& time, QWidget* parent) {
    auto* picker = new QTimeEdit(time, parent);
    picker->setObjectName(name);
    // A fixed 24-hour format, whatever the locale; the picker's value still holds any milliseconds
    // it was given.
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

}  // namespace

TReportingForm& TReportingForm::Instance() {
    // The QPointer turns null if the dialog is ever deleted, so a later call builds a fresh one
    // instead of returning a dangling reference; having no parent, the dialog is deleted through
    // deleteLater once aboutToQuit is emitted.
    static QPointer<TReportingForm> form;
    if (!form) {
        form = new TReportingForm();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return *form;
}

TReportingForm::TReportingForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TReportingForm"));
    setWindowTitle(QStringLiteral("Report configuration"));
    // Adds the caption bar's help button, whose click arrives in event as EnterWhatsThisMode.
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    auto* from = new QLabel(QStringLiteral("From"), this);
    from->setObjectName(QStringLiteral("LabelStartTime"));
    auto* to = new QLabel(QStringLiteral("To"), this);
    to->setObjectName(QStringLiteral("LabelEndTime"));
    startDate_ = DatePicker(QStringLiteral("DateTimePickerStartDate"), this);
    startTime_ = TimePicker(QStringLiteral("DateTimePickerStartTime"), QTime(0, 0, 0, 1), this);
    endDate_ = DatePicker(QStringLiteral("DateTimePickerEndDate"), this);
    endTime_ = TimePicker(QStringLiteral("DateTimePickerEndTime"), QTime(23, 59, 59), this);

    generate_ = new QPushButton(QStringLiteral("Generate Report"), this);
    generate_->setObjectName(QStringLiteral("btnGenerateReport"));
    // As the default button, Generate Report is pressed by Enter from anywhere in the dialog.
    generate_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnClose"));
    connect(generate_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(from, 0, 0);
    grid->addWidget(startDate_, 0, 1);
    grid->addWidget(startTime_, 0, 2);
    grid->addWidget(to, 1, 0);
    grid->addWidget(endDate_, 1, 1);
    grid->addWidget(endTime_, 1, 2);
    // Only the date column stretches, so extra width goes to the long-format dates.
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(generate_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void TReportingForm::setNextAnswer(Answer answer) {
    NextAnswer() = std::move(answer);
}

bool TReportingForm::Execute(QWidget* owner) {
    // std::exchange empties the stored answer before calling it, so it applies to one Execute
    // only; the dialog is never shown, and the pickers keep whatever values the answer sets.
    if (Answer answer = std::exchange(NextAnswer(), Answer()))
        return answer(*this);
    adjustSize();
    // adjustSize first, so rect() has the final size when centring; with no owner, or an owner
    // without a screen, the primary screen is used, and if that is null too the dialog keeps its
    // position.
    if (QScreen* screen =
            owner && owner->screen() ? owner->screen() : QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return exec() == QDialog::Accepted;
}

TDateTime TReportingForm::PeriodStart() const {
    return Combine(startDate_->date(), startTime_->time());
}

TDateTime TReportingForm::PeriodEnd() const {
    return Combine(endDate_->date(), endTime_->time());
}

void TReportingForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to Generate Report on every showing, so Enter or Space starts the report at once.
    generate_->setFocus();
}

void TReportingForm::keyReleaseEvent(QKeyEvent* event) {
    // F1 is handled on release and not passed on; all other keys go to QDialog.
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(this, HelpTopics::HelpPath(HelpTopics::kReporting));
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// The caption bar's help button.
bool TReportingForm::event(QEvent* event) {
    // Returning true consumes the event, so Qt never enters What's This mode and the help topic
    // opens instead.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        ShowHelpTopic(this, HelpTopics::HelpPath(HelpTopics::kReporting));
        return true;
    }
    return QDialog::event(event);
}

}  // namespace quenvar::ui
