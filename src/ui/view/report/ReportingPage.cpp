#include "ReportingPage.h"

namespace quenvar::ui {

TReportingPage::TReportingPage(QWidget* parent) : TViewPage(parent) {
    setObjectName(QStringLiteral("PageReporting"));
}

}  // namespace quenvar::ui
