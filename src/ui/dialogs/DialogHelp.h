#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace quenvar::ui {

// F1 and the title bar's help button of a dialog: both open the dialog's help topic through
// ShowHelpTopic (the help path "<folder of the executable>/Quenvar.chm" + topic). The topic is
// asked for at the moment of the request, so a dialog with pages can answer by page.
class TDialogHelp : public QObject {
    Q_OBJECT
public:
    // Installs itself on the dialog (and is its child); asks the title bar for a help button.
    TDialogHelp(QWidget* dialog, std::function<QString()> topic);

    // Opens the topic now.
    void Show();

    // Test hook: while set, a request calls it with the help path instead of opening the help
    // window.
    static void SetHook(std::function<void(const QString& helpPath)> hook);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* dialog_;
    std::function<QString()> topic_;
};

}  // namespace quenvar::ui
