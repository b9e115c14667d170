/*
 * Saves and restores an owner window's geometry and the values of its named child controls under a
 * registry key, with Position and Values subkeys. Store and Restore check that the parent is a
 * window, create or open the main key, then run whichever position and value steps their flags
 * enable. A RegistryError anywhere in those steps makes them return false. Values are written as
 * strings keyed by object name, and a read falls back to the control's current value when the
 * stored one is missing, not a string, or not a valid integer.
 */
#include "ui/windows/FormSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QWidget>

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryKey.h"

namespace quenvar::ui {

namespace {

// Subkey names, appended to the main key after a backslash.
const char* const kPositionSection = "Position";
const char* const kValuesSection = "Values";

using ValueList = std::vector<std::pair<std::string, RegistryValue>>;

std::string ToStd(const QString& text) { return text.toStdString(); }

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// The values of one section; empty when the section does not exist. Values that are not strings
// count as missing, so a control keeps its current value.
class SectionReader {
public:
    SectionReader(const std::string& keyPath, const char* section) {
        key_ = RegistryKey::Open(keyPath + "\\" + section, false);
    }

    // A missing name is answered without a read; a read that throws RegistryError is turned into
    // nullopt.
    std::optional<std::string> Text(const std::string& name) const {
        if (!key_ || !key_->ValueExists(name))
            return std::nullopt;
        try {
            return key_->ReadString(name);
        } catch (const RegistryError&) {
            return std::nullopt;
        }
    }

    QString String(const QString& name, const QString& current) const {
        std::optional<std::string> text = Text(ToStd(name));
        return text ? FromStd(*text) : current;
    }

    // The stored text when it is a valid decimal integer, else current.
    int Integer(const QString& name, int current) const {
        std::optional<std::string> text = Text(ToStd(name));
        if (!text || text->empty())
            return current;
        int value = 0;
        const char* begin = text->data();
        const char* end = begin + text->size();
        // Accepts one leading plus sign, which from_chars rejects; a minus sign is handled by
        // from_chars itself.
        if (*begin == '+')
            ++begin;
        auto [stop, error] = std::from_chars(begin, end, value);
        // The whole text must parse: "12" gives 12, while "12a" stops early and "+" leaves nothing
        // to parse, so both keep current. An out-of-range number sets an error and also keeps
        // current.
        return error == std::errc() && stop == end && begin != end ? value : current;
    }

    bool Boolean(const QString& name, bool current) const {
        // Store writes 1 or 0. When read back, any other nonzero integer also counts as true, and
        // text that is not a number keeps the current state.
        return Integer(name, current ? 1 : 0) != 0;
    }

private:
    std::optional<RegistryKey> key_;
};

void Add(ValueList& values, const QString& name, const QString& text) {
    // Every value, numbers and flags included, is written with the String type, matching the
    // ReadString calls in SectionReader.
    values.emplace_back(ToStd(name), RegistryValue{RegistryValueType::String, 0, ToStd(text)});
}

// Each item is followed by a semicolon, so items A and B give "A;B;" and an empty combo gives an
// empty string.
QString JoinItems(const QComboBox& combo) {
    QString items;
    for (int i = 0; i < combo.count(); ++i)
        items += combo.itemText(i) + QLatin1Char(';');
    return items;
}

// Every piece followed by ";"; text after the last ";" is dropped.
QStringList SplitItems(const QString& items) {
    // "A;B;" splits into A, B and an empty last piece, which removeLast drops; an empty string
    // splits into one empty piece, so the result is an empty list.
    QStringList pieces = items.split(QLatin1Char(';'));
    pieces.removeLast();
    return pieces;
}

}  // namespace

// The settings object is parented to the window it serves; Owner accepts that parent only while it
// is a top-level window.
TFormSettings::TFormSettings(QWidget* ownerWindow) : QObject(ownerWindow) {
    setObjectName(QStringLiteral("FormSettings"));
}

// Without an explicit key name, the key is Software\<application name>\<window object name>; for
// example, Software\App\MainForm for a window named MainForm.
QString TFormSettings::EffectiveKeyName() const {
    if (!keyName_.isEmpty())
        return keyName_;
    QString application = QCoreApplication::applicationName();
    QString window = Owner() ? Owner()->objectName() : QString();
    return QStringLiteral("Software\\") + application + QLatin1Char('\\') + window;
}

bool TFormSettings::Restore() {
    if (!Owner())
        return false;
    try {
        // The main key is opened before either step, so a RegistryError from it returns false
        // before any control is changed.
        RegistryKey::Open(ToStd(EffectiveKeyName()), true);
        if (savePosition_)
            RestorePosition();
        if (loadValues_)
            RestoreValues();
        return true;
    } catch (const RegistryError&) {
        return false;
    }
}

bool TFormSettings::Store() {
    if (!Owner())
        return false;
    try {
        // Creates the main key before the subkeys are written beneath it.
        RegistryKey::Create(ToStd(EffectiveKeyName()));
        if (savePosition_)
            StorePosition();
        if (saveValues_)
            StoreValues();
        return true;
    } catch (const RegistryError&) {
        return false;
    }
}

QWidget* TFormSettings::Owner() const {
    auto* owner = qobject_cast<QWidget*>(parent());
    return owner && owner->isWindow() ? owner : nullptr;
}

// Values are gathered from rootControl_'s children when it is set, otherwise from the owner
// window's children.
QWidget* TFormSettings::Root() const { return rootControl_ ? rootControl_.data() : Owner(); }

bool TFormSettings::PassesTagFilter(const QWidget* control) const {
    // A control with no object name is skipped, since that name is the value's name in the
    // registry.
    if (control->objectName().isEmpty())
        return false;
    return tag_ >= 0 || control->property("tag").toInt() == tag_;
}

// Each coordinate falls back to the window's current one, so a partly stored position changes only
// what was stored. WindowState is written by StorePosition but not read here.
void TFormSettings::RestorePosition() {
    QWidget* window = Owner();
    SectionReader position(ToStd(EffectiveKeyName()), kPositionSection);
    int left = position.Integer(QStringLiteral("Left"), window->x());
    int top = position.Integer(QStringLiteral("Top"), window->y());
    int width = position.Integer(QStringLiteral("Width"), window->width());
    int height = position.Integer(QStringLiteral("Height"), window->height());
    window->move(left, top);
    window->resize(width, height);
}

void TFormSettings::StorePosition() {
    QWidget* window = Owner();
    ValueList values;
    // Geometry is written only for a normal window, so the stored size stays the last normal one
    // rather than a maximized or minimized size. The state is written every time, and a
    // full-screen window is recorded as MAXIMIZED.
    bool normal = !window->isMaximized() && !window->isMinimized() && !window->isFullScreen();
    if (normal) {
        Add(values, QStringLiteral("Left"), QString::number(window->x()));
        Add(values, QStringLiteral("Top"), QString::number(window->y()));
        Add(values, QStringLiteral("Width"), QString::number(window->width()));
        Add(values, QStringLiteral("Height"), QString::number(window->height()));
    }
    QString state = window->isMinimized()   ? QStringLiteral("MINIMIZED")
                    : normal                ? QStringLiteral("NORMAL")
                                            : QStringLiteral("MAXIMIZED");
    Add(values, QStringLiteral("WindowState"), state);
    // Writes to the Position subkey, creating it if needed.
    RegistryKey::Create(ToStd(EffectiveKeyName()) + "\\" + kPositionSection).WriteValues(values);
}

void TFormSettings::RestoreValues() {
    SectionReader stored(ToStd(EffectiveKeyName()), kValuesSection);
    // findChildren searches recursively, so controls inside nested containers are included.
    const QList<QWidget*> controls = Root()->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!PassesTagFilter(control))
            continue;
        const QString name = control->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // A line edit inside a combo box is skipped, since the combo branch below handles its
            // text.
            if (!qobject_cast<QComboBox*>(edit->parent()))
                edit->setText(stored.String(name, edit->text()));
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            memo->setPlainText(stored.String(name, memo->toPlainText()));
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->setChecked(stored.Boolean(name, check->isChecked()));
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            radio->setChecked(stored.Boolean(name, radio->isChecked()));
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            list->setCurrentRow(stored.Integer(name, list->currentRow()));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (combo->isEditable()) {
                // Both the item list and the edit text are read before clear, because clear
                // changes the current text that serves as the fallback.
                QString items = stored.String(name + QStringLiteral("Items"), JoinItems(*combo));
                QString text = stored.String(name, combo->currentText());
                combo->clear();
                combo->addItems(SplitItems(items));
                combo->setEditText(text);
            } else {
                // A non-editable combo stores only its index, which is applied to whatever items
                // the combo holds at restore time.
                combo->setCurrentIndex(stored.Integer(name, combo->currentIndex()));
            }
        } else if (auto* progress = qobject_cast<QProgressBar*>(control)) {
            progress->setValue(stored.Integer(name, progress->value()));
        }
    }
}

void TFormSettings::StoreValues() {
    ValueList values;
    const QList<QWidget*> controls = Root()->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!PassesTagFilter(control))
            continue;
        const QString name = control->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (!qobject_cast<QComboBox*>(edit->parent()))
                Add(values, name, edit->text());
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            Add(values, name, memo->toPlainText());
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            Add(values, name, check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            Add(values, name, radio->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            Add(values, name, QString::number(list->currentRow()));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (combo->isEditable()) {
                // An editable combo writes two values: its text under the control's name, and its
                // semicolon-joined items under the name plus "Items".
                Add(values, name, combo->currentText());
                Add(values, name + QStringLiteral("Items"), JoinItems(*combo));
            } else {
                Add(values, name, QString::number(combo->currentIndex()));
            }
        } else if (auto* progress = qobject_cast<QProgressBar*>(control)) {
            Add(values, name, QString::number(progress->value()));
        }
    }
    // The Values subkey is created only when at least one value was gathered, so a window with no
    // matching controls gets no such subkey.
    if (!values.empty())
        RegistryKey::Create(ToStd(EffectiveKeyName()) + "\\" + kValuesSection).WriteValues(values);
}

}  // namespace quenvar::ui
