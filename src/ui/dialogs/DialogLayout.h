#pragma once

#include <QString>

class QWidget;

namespace quenvar::ui {

// A section title of a dialog page: the text in bold with a rule below, as one widget.
QWidget* MakeSectionHeader(const QString& text, QWidget* parent = nullptr);

}  // namespace quenvar::ui
