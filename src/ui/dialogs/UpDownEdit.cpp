/*
 * Combines a QLineEdit with a column of two arrow tool buttons in one widget. Arrow clicks and
 * Up/Down key presses in the edit (through an event filter) all go to StepBy. StepBy reads the
 * text with ParseNumber, clamps it through Position and SetPosition, and writes back the text from
 * FormatValue. The range is enforced only here; the edit itself accepts any text.
 */
#include "dialogs/UpDownEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quenvar::ui {

namespace {

// Up and Down in the edit step the number, as the arrows do.
class ArrowKeys : public QObject {
public:
    // Parented to the owner, so the filter is deleted with it.
    explicit ArrowKeys(TUpDownEdit* owner) : QObject(owner), owner_(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up and Down are consumed so the edit does not handle them too; all other keys pass
        // through to the edit.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            owner_->StepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
        return false;
    }

private:
    TUpDownEdit* owner_;
};

}  // namespace

TUpDownEdit::TUpDownEdit(int minimum, int maximum, bool thousands, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), thousands_(thousands) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_, 1);
    upDown_ = new QWidget(this);
    auto* arrows = new QVBoxLayout(upDown_);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    up_ = new QToolButton(upDown_);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(upDown_);
    down_->setArrowType(Qt::DownArrow);
    // Auto-repeat keeps stepping while a button is held. NoFocus keeps focus in the edit, so the
    // selection made after each step stays visible.
    for (QToolButton* button : {up_, down_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        arrows->addWidget(button);
    }
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    layout->addWidget(upDown_);
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
    edit_->installEventFilter(new ArrowKeys(this));
    setFocusProxy(edit_);
    // The arrows are at least 14 px wide and otherwise three quarters of the font height: for
    // example, a 20-px font gives 15 px.
    const int arrowWidth = std::max(14, fontMetrics().height() * 3 / 4);
    up_->setFixedWidth(arrowWidth);
    down_->setFixedWidth(arrowWidth);
    const int height = edit_->sizeHint().height();
    // The two halves always add up to the edit's height: 23 px gives 11 px up and 12 px down.
    up_->setFixedHeight(height / 2);
    down_->setFixedHeight(height - height / 2);
}

bool TUpDownEdit::ParseNumber(const QString& text, int& value) {
    QString plain = text;
    // Both separators are removed, so "12,345" parses as 12345 whatever the locale.
    plain.remove(QLocale().groupSeparator());
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const int number = plain.trimmed().toInt(&ok);
    // value is left untouched when the rest is not a whole number.
    if (ok)
        value = number;
    return ok;
}

int TUpDownEdit::Position() const {
    // Text that cannot be parsed counts as the minimum, and parsed numbers are clamped: in a range
    // of 1 to 100, "250" gives 100.
    int value = minimum_;
    if (!ParseNumber(edit_->text(), value))
        value = minimum_;
    return std::clamp(value, minimum_, maximum_);
}

QString TUpDownEdit::FormatValue(int value) const {
    if (!thousands_)
        return QString::number(value);
    QLocale locale;
    // Group separators are forced on even when the default locale's options omit them.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

void TUpDownEdit::SetPosition(int value) {
    // Clamping before formatting means a value set here is never written outside the range.
    edit_->setText(FormatValue(std::clamp(value, minimum_, maximum_)));
}

void TUpDownEdit::StepBy(int steps) {
    // Disabled or read-only widgets do not step, though the filter still swallows Up and Down.
    if (!isEnabled() || edit_->isReadOnly())
        return;
    SetPosition(Position() + steps);
    // The number is selected so the next typed key replaces it.
    edit_->selectAll();
}

void TUpDownEdit::changeEvent(QEvent* event) {
    // Mirrors the widget's enabled state onto the arrow column on every change.
    if (event->type() == QEvent::EnabledChange)
        upDown_->setEnabled(isEnabled());
    QWidget::changeEvent(event);
}

}  // namespace quenvar::ui
