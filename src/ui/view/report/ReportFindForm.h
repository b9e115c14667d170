#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace quenvar::ui {

// "Find text": what to look for in the report, case sensitive or not, from the top or on from
// the last hit.
class TReportFindForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportFindForm(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    bool CaseSensitive() const;
    void SetCaseSensitive(bool value);
    bool SearchFromTop() const;
    void SetSearchFromTop(bool value);

    // Shows the dialog modally; true when the user asked to find.
    bool Execute();

    // Test hook: the next Execute call answers with the dialog instead of showing it.
    using Answer = std::function<bool(TReportFindForm&)>;
    static void setNextAnswer(Answer answer);

private:
    QLineEdit* text_;
    QCheckBox* caseSensitive_;
    QCheckBox* fromTop_;
};

}  // namespace quenvar::ui
