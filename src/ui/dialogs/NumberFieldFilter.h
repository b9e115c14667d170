#pragma once

#include <QObject>

class QAction;
class QLineEdit;
class QMenu;

namespace quenvar::ui {

// Keeps a line edit to the digits "0" to "9": a typed character that is not a digit is
// discarded, while Backspace, Delete, the cursor keys, selection and the editing shortcuts work
// as usual. A paste (keyboard or context menu) is taken when the clipboard holds digits only and
// discarded otherwise; dropping text is off. The filter is a child of the edit.
class TNumberFieldFilter : public QObject {
    Q_OBJECT
public:
    static TNumberFieldFilter* Install(QLineEdit* edit);

    // True when the text is one or more of "0" to "9".
    static bool IsDigits(const QString& text);
    // The Paste entry of a line edit's standard context menu; none when it has none.
    static QAction* PasteAction(const QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TNumberFieldFilter(QLineEdit* edit);
    void Paste();

    QLineEdit* edit_;
};

}  // namespace quenvar::ui
