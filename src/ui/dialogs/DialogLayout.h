#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace quenvar::ui {

// A section title of a dialog page: the text in bold with a rule below, as one widget.
QWidget* MakeSectionHeader(const QString& text, QWidget* parent = nullptr);

// The "&OK" (the default button) and "&Cancel" buttons at the right of a row added under the
// dialog's body; a dialog may add more buttons to the row.
struct TDialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};
TDialogButtons AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout, const char* okName,
                                  const char* cancelName);

}  // namespace quenvar::ui
