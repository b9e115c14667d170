#pragma once

#include "view/ViewPage.h"

namespace quenvar::ui {

// The Reporting page: the report buttons, the generated report's preview, print and exports.
class TReportingPage : public TViewPage {
    Q_OBJECT
public:
    explicit TReportingPage(QWidget* parent = nullptr);
};

}  // namespace quenvar::ui
