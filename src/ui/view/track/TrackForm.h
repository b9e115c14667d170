#pragma once

#include <QDialog>
#include <QString>

#include "platform/DateTime.h"

class QPlainTextEdit;
class QStackedWidget;
class QTextEdit;

namespace quenvar::ui {

class TSqlHighlighter;

// The details window: a process's last statement with SQL colouring, or an alert's full text.
// Shown modally; Esc closes it.
class TTrackForm : public QDialog {
    Q_OBJECT
public:
    enum Page { SqlPage = 0, TextPage = 1 };

    explicit TTrackForm(QWidget* parent = nullptr);
    ~TTrackForm() override;

    // The statement on the SQL page, read-only, under the given caption.
    void ShowSQL(const QString& caption, const QString& text);
    // An alert on the Text page: its time, message, mail status and the mail's result.
    void ShowText(const QString& caption, const QString& message, const QString& statusText,
                  const QString& result, TDateTime time);

    int CurrentPage() const;
    QPlainTextEdit* SynEditor() const { return synEditor_; }
    QTextEdit* InfoMemo() const { return infoMemo_; }

    // Test hook: while set, the show operations fill the window and show it without waiting
    // (no modal loop), and count how often they did.
    static void SetShowWithoutWaiting(bool on);
    static int ShownCount();

private:
    void ShowModally();

    QStackedWidget* cxPageControl_;
    QPlainTextEdit* synEditor_;
    QTextEdit* infoMemo_;
    TSqlHighlighter* highlighter_;
};

}  // namespace quenvar::ui
