#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace quenvar::ui {

// A number edit with its up-down control, as the Windows up-down beside its buddy edit: the
// arrows read the edit's number (thousands separators ignored), step it by one within
// [Minimum, Maximum] and write it back, with the locale's thousands separator when Thousands is
// set. Typing is not limited by the range. The edit and the up-down are named by the caller
// (setObjectName on Edit() and UpDown()).
class TUpDownEdit : public QWidget {
    Q_OBJECT
public:
    TUpDownEdit(int minimum, int maximum, bool thousands, QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QWidget* UpDown() const { return upDown_; }

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // The up-down's position: the edit's number clamped to the range (the minimum when the text
    // is not a number).
    int Position() const;
    // Sets the position (clamped) and writes it into the edit.
    void SetPosition(int value);
    // One arrow click: +1 or -1.
    void StepBy(int steps);

    // The text the up-down writes for value.
    QString FormatValue(int value) const;
    // The number of a text with the locale's thousands separator (and ",") removed.
    static bool ParseNumber(const QString& text, int& value);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* edit_;
    QWidget* upDown_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_;
    int maximum_;
    bool thousands_;
};

}  // namespace quenvar::ui
