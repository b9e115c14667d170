#include "AlertsPage.h"

namespace quenvar::ui {

TAlertsPage::TAlertsPage(QWidget* parent) : TViewPage(parent) {
    setObjectName(QStringLiteral("PageAlerts"));
}

void TAlertsPage::RefreshAlerts() {}

}  // namespace quenvar::ui
