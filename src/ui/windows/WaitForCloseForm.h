#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quenvar::ui {

class BusyPaintBox;

// The closing window: lists the tasks that still run while the program shuts down, with a busy
// animation and a "Cancel" button that abandons the exit. The main window owns it and keeps its
// list current.
//
// Use without a nested event loop: BeginWaiting() shows it application-modal and returns; the
// main window refreshes the rows with SetTasks() on its timer and calls FinishWaiting() when no
// task is left (the dialog ends Rejected). "Cancel" ends it Accepted and emits cancelled(). Esc
// and the window's close command are ignored: the exit goes on or is cancelled, nothing between.
// exec() works as well and returns the same results.
class TWaitForCloseForm : public QDialog {
    Q_OBJECT
public:
    static QString TitleText();

    explicit TWaitForCloseForm(QWidget* parent = nullptr);

    bool Waiting() const { return waiting_; }
    void BeginWaiting();
    void FinishWaiting();

    void SetTasks(const QStringList& displayNames);
    QStringList Tasks() const;

    // Ignored unless FinishWaiting asks for it (Esc, the window's close command).
    void reject() override;

signals:
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    BusyPaintBox* imageExecuting_;
    QTableWidget* gridViewProgress_;
    QPushButton* btnCancel_;
    bool waiting_ = false;
    bool finishing_ = false;
};

}  // namespace quenvar::ui
