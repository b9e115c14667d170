/*
 * Limits a line edit to decimal digits by filtering its events. A printable key passes only when
 * it is a digit. A paste shortcut is replaced by a clipboard check. The context menu is rebuilt
 * with its Paste entry sent through that same check. Install parents the filter to the edit, so it
 * is deleted along with it.
 */
#include "dialogs/NumberFieldFilter.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace quenvar::ui {

QAction* TNumberFieldFilter::PasteAction(const QMenu& menu) {
    // Newer Qt names the standard actions; older Qt is recognised by the caption it gives it.
    const QString caption = QCoreApplication::translate("QLineEdit", "&Paste");
    // Splitting at the tab drops any shortcut text after the caption before the comparison.
    for (QAction* action : menu.actions())
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().section(QLatin1Char('\t'), 0, 0) == caption)
            return action;
    return nullptr;
}

TNumberFieldFilter* TNumberFieldFilter::Install(QLineEdit* edit) {
    return new TNumberFieldFilter(edit);
}

TNumberFieldFilter::TNumberFieldFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
    // Dropped text would enter without any key or paste event, so it would bypass both checks.
    edit->setAcceptDrops(false);
}

bool TNumberFieldFilter::IsDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void TNumberFieldFilter::Paste() {
    if (edit_->isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // The clipboard goes in whole or not at all: "123" is inserted, while "12a" or an empty
    // clipboard inserts nothing.
    if (IsDigits(text))
        edit_->insert(text);
}

bool TNumberFieldFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Paste is checked before the text test, and the event is always consumed, so the edit's
        // own unchecked paste never runs, even when the clipboard is rejected.
        if (key->matches(QKeySequence::Paste) ||
            (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier)) {
            Paste();
            return true;
        }
        const QString text = key->text();
        // Control characters (Backspace, Tab, Enter, Esc ...) and keys without text (cursor
        // keys, Delete, Home, End) take their usual course.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // Keys with Ctrl, Alt or Meta fall through, so shortcuts such as select-all still reach
        // the edit.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // Returning true swallows the key: "7" passes, while "x" is discarded.
        return !IsDigits(text);
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* context = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = edit_->createStandardContextMenu();
        if (QAction* paste = PasteAction(*menu)) {
            // Cutting the entry's existing connections stops the edit's unfiltered paste from
            // running alongside the checked one.
            disconnect(paste, &QAction::triggered, nullptr, nullptr);
            connect(paste, &QAction::triggered, this, &TNumberFieldFilter::Paste);
        }
        // popup returns at once, so the menu deletes itself when it closes instead of being freed
        // here.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(context->globalPos());
        return true;
    }
    return false;
}

}  // namespace quenvar::ui
