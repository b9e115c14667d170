/*
 * Every box goes through ask(). When a test has queued answers, ask() takes the oldest one,
 * records the box in shown() and shows nothing. Otherwise it runs a modal QMessageBox with the
 * kind's icon, the application caption and the first of the given buttons as default. The answer
 * queue and the record of shown boxes live in one function-local static that all calls share, so
 * clearShown() resets both between tests.
 */
#include "ui/windows/MessageBox.h"

#include <QApplication>
#include <QList>

namespace quenvar::ui {

namespace {

// Answers waiting for the next boxes, oldest first, and the boxes already answered from them.
struct TestHook {
    QList<QMessageBox::StandardButton> queuedAnswers;
    QList<MessageBox::Shown> shown;
};

// A function-local static, so the state is built on first use and kept for the whole run.
TestHook& hook() {
    static TestHook instance;
    return instance;
}

// Error maps to Critical. The trailing NoIcon is reached only by a value outside the four kinds.
QMessageBox::Icon iconOf(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Kind::Information: return QMessageBox::Information;
    case MessageBox::Kind::Warning: return QMessageBox::Warning;
    case MessageBox::Kind::Error: return QMessageBox::Critical;
    case MessageBox::Kind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Walks the StandardButton flags upward from the lowest bit and returns the first one set, so the
// lowest-valued button of the set becomes the default. An empty set gives NoButton.
QMessageBox::StandardButton firstButtonOf(QMessageBox::StandardButtons buttons) {
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    }
    return QMessageBox::NoButton;
}

}  // namespace

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& text,
                                                    QMessageBox::StandardButtons buttons) {
    return ask(Kind::Information, parent, text, buttons);
}

QMessageBox::StandardButton MessageBox::warning(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons) {
    return ask(Kind::Warning, parent, text, buttons);
}

QMessageBox::StandardButton MessageBox::error(QWidget* parent, const QString& text,
                                              QMessageBox::StandardButtons buttons) {
    return ask(Kind::Error, parent, text, buttons);
}

QMessageBox::StandardButton MessageBox::question(QWidget* parent, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
    return ask(Kind::Question, parent, text, buttons);
}

// An empty display name falls back to the fixed literal, so the caption is never empty.
QString MessageBox::caption() {
    QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Quenvar") : name;
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) {
    hook().queuedAnswers.append(answer);
}

bool MessageBox::hasPendingAnswers() { return !hook().queuedAnswers.isEmpty(); }

const QList<MessageBox::Shown>& MessageBox::shown() { return hook().shown; }

QString MessageBox::lastText() {
    return hook().shown.isEmpty() ? QString() : hook().shown.constLast().text;
}

void MessageBox::clearShown() {
    hook().shown.clear();
    hook().queuedAnswers.clear();
}

QMessageBox::StandardButton MessageBox::ask(Kind kind, QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    // A queued answer wins over a real box, even when it is not among buttons.
    if (!hook().queuedAnswers.isEmpty()) {
        QMessageBox::StandardButton answer = hook().queuedAnswers.takeFirst();
        hook().shown.append({kind, text, answer});
        return answer;
    }
    // The box lives on the stack, and exec() blocks until it is answered. Its int result is cast
    // back to the StandardButton pressed.
    QMessageBox box(iconOf(kind), caption(), text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setDefaultButton(firstButtonOf(buttons));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace quenvar::ui
