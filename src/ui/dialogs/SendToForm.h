#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quenvar::ui {

// "Send To": asks for the recipient of the test mail; OK is enabled exactly when IsValidEmail
// accepts the address.
class TSendToForm : public QDialog {
    Q_OBJECT
public:
    explicit TSendToForm(QWidget* parent = nullptr);

    QString Address() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EditAddressChange();

    QLabel* labelSendTo_;
    QLineEdit* editAddress_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

}  // namespace quenvar::ui
