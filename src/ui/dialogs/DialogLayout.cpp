/*
 * Builds two pieces the dialogs share. The first is a bold title over a sunken horizontal rule,
 * packed into one widget. The second is an OK/Cancel row appended to a dialog's box layout. The
 * buttons are parented to the dialog, and the row is returned along with them, so callers can wire
 * the clicks and append more buttons.
 */
#include "dialogs/DialogLayout.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar::ui {

QWidget* MakeSectionHeader(const QString& text, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 4, 0, 2);
    layout->setSpacing(2);
    auto* label = new QLabel(text, section);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto* rule = new QFrame(section);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(label);
    layout->addWidget(rule);
    return section;
}

TDialogButtons AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout, const char* okName,
                                  const char* cancelName) {
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge, and any widget a caller adds to
    // the returned row later lands after Cancel.
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), dialog);
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel, row};
}

}  // namespace quenvar::ui
