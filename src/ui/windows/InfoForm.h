#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quenvar::ui {

// The server problem window: a white band with an icon and a title, a one-line message under it
// and a read-only box with the details. Created once and reused for every showing.
class TInfoForm : public QDialog {
    Q_OBJECT
public:
    static inline const QString kDefaultMessage =
        QStringLiteral("A problem was encounter whilst communicate with the server.");

    explicit TInfoForm(QWidget* parent = nullptr);

    // Fills the window (Fill) and shows it modally; Esc or "OK" closes it.
    void ShowInfo(const QString& caption, const QString& title, const QString& message,
                  int iconIndex, const QString& details);

    // The window's content as ShowInfo sets it: caption, the information icon of iconIndex
    // (Icons::Info), title and message; without a message the details box takes the message's
    // place. A line break at the end of the details leaves no empty last line.
    void Fill(const QString& caption, const QString& title, const QString& message, int iconIndex,
              const QString& details);

private:
    QLabel* infoIcon_;
    QLabel* titleLabel_;
    QLabel* infoLabel_;
    QPlainTextEdit* messageEdit_;
    QPushButton* btnClose_;
};

}  // namespace quenvar::ui
