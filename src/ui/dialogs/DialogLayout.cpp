#include "dialogs/DialogLayout.h"

#include <QFrame>
#include <QLabel>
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

}  // namespace quenvar::ui
