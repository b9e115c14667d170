#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quenvar::ui {

// The About window: banner, the program's icon, its name with the full four-part version of the
// build, and the legal notice. Created once; shown modally by the main window.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // "Ostrel Quenvar " + the four-part version.
    static QString ProgramName();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* programNameLabel_;
    QLabel* noticeLabel_;
    QPushButton* okBitBtn_;
};

}  // namespace quenvar::ui
