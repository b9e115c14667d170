#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace quenvar::ui {

// Every modal message box of the program goes through here. The boxes carry the application's
// title ("Quenvar") as caption. A test queues the answer of the next box with setNextAnswer:
// that box is then not shown, its answer is returned at once and its text is recorded.
class MessageBox {
public:
    enum class Kind { Information, Warning, Error, Question };

    struct Shown {
        Kind kind;
        QString text;
        QMessageBox::StandardButton answer;
    };

    static QMessageBox::StandardButton information(QWidget* parent, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton error(QWidget* parent, const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Yes and No unless told otherwise; the default button is the first of buttons.
    static QMessageBox::StandardButton question(
        QWidget* parent, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);

    // The caption of every box: the application's display name, "Quenvar" in the program.
    static QString caption();

    // Test hook: the next box (in the order boxes are asked for) returns answer without showing.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static bool hasPendingAnswers();
    // Boxes answered through the hook, oldest first; clearShown forgets them and drops unused
    // queued answers.
    static const QList<Shown>& shown();
    static QString lastText();
    static void clearShown();

private:
    static QMessageBox::StandardButton ask(Kind kind, QWidget* parent, const QString& text,
                                           QMessageBox::StandardButtons buttons);
};

}  // namespace quenvar::ui
