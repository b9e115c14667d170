#pragma once

#include <QDialog>

class QLabel;

namespace quenvar::ui {

// A small one-line message window (222 x 35) without border icons.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    void SetMessage(const QString& message);
    QString Message() const;

private:
    QLabel* messageLabel_;
};

}  // namespace quenvar::ui
