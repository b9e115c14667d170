/*
 * Builds a date edit with icon-only Clear and Today buttons in one row, and sends every change
 * through ValueChanged. Edits and SetValue reach it through the editor's dateChanged. Clear emits
 * an invalid date without touching the editor. Today sets the editor, or emits at once when the
 * editor already shows today.
 */
#include "DateEditBox.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QToolButton>

#include "windows/Icons.h"

namespace quenvar::ui {

namespace {

QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        Icons::Id icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    // Only the icon is drawn, so the caption appears as the tooltip.
    button->setToolTip(caption);
    button->setIcon(Icons::Get(icon));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

}  // namespace

TDateEditBox::TDateEditBox(QWidget* parent)
    : QWidget(parent),
      editor_(new QDateEdit(this)),
      clear_(MakeButton(this, QStringLiteral("btnDateClear"), QStringLiteral("Clear"),
                        Icons::Id::ClearDate)),
      today_(MakeButton(this, QStringLiteral("btnDateToday"), QStringLiteral("Today"),
                        Icons::Id::Today)) {
    setObjectName(QStringLiteral("DateEditBox"));
    editor_->setObjectName(QStringLiteral("DateEdit"));
    editor_->setCalendarPopup(true);
    editor_->setFixedWidth(130);
    // This comes before the connection below, so no ValueChanged is sent during construction.
    editor_->setDate(QDate::currentDate());
    editor_->setToolTip(QStringLiteral("Date"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(editor_);
    layout->addWidget(clear_);
    layout->addWidget(today_);

    connect(editor_, &QDateEdit::dateChanged, this, &TDateEditBox::ValueChanged);
    // The editor keeps showing its date, so Value() afterwards still returns that date, not the
    // invalid one.
    connect(clear_, &QToolButton::clicked, this, [this] { emit ValueChanged(QDate()); });
    connect(today_, &QToolButton::clicked, this, [this] {
        const QDate today = QDate::currentDate();
        // setDate with an unchanged date emits no dateChanged, hence the direct emit.
        if (editor_->date() == today)
            emit ValueChanged(today);
        else
            editor_->setDate(today);
    });
}

QDate TDateEditBox::Value() const {
    return editor_->date();
}

void TDateEditBox::SetValue(QDate date) {
    editor_->setDate(date);
}

}  // namespace quenvar::ui
