#include "dialogs/DialogHelp.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWhatsThis>
#include <QWidget>

#include "windows/HelpTopics.h"

namespace quenvar::ui {

namespace {

std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

TDialogHelp::TDialogHelp(QWidget* dialog, std::function<QString()> topic)
    : QObject(dialog), dialog_(dialog), topic_(std::move(topic)) {
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    dialog->installEventFilter(this);
    // Where the platform reports the title bar's help button to the application rather than to
    // the window, the request is taken while this dialog is the active window.
    qApp->installEventFilter(this);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &TDialogHelp::Show);
}

void TDialogHelp::SetHook(std::function<void(const QString&)> hook) {
    Hook() = std::move(hook);
}

void TDialogHelp::Show() {
    const QString path = HelpTopics::HelpPath(topic_());
    if (Hook())
        Hook()(path);
    else
        ShowHelpTopic(dialog_, path);
}

bool TDialogHelp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp) {
        if (event->type() != QEvent::EnterWhatsThisMode || QApplication::activeWindow() != dialog_)
            return false;
        QWhatsThis::leaveWhatsThisMode();
        Show();
        return true;
    }
    if (watched != dialog_)
        return false;
    switch (event->type()) {
        case QEvent::EnterWhatsThisMode:
            // The title bar's help button: the topic instead of the "What's this?" pointer.
            QWhatsThis::leaveWhatsThisMode();
            Show();
            return true;
        default:
            return false;
    }
}

}  // namespace quenvar::ui
