#include "InterfaceForm.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "engine/monitor/ServerInfo.h"

namespace quenvar::ui {

const QStringList& TInterfaceForm::PageNames() {
    static const QStringList names{QStringLiteral("Monitor"), QStringLiteral("Process Blocking"),
                                   QStringLiteral("History"), QStringLiteral("Reporting"),
                                   QStringLiteral("Alerts")};
    return names;
}

TInterfaceForm::TInterfaceForm(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("InterfaceForm"));
    pages_->setObjectName(QStringLiteral("PageControl"));
    QFont font = title_->font();
    font.setBold(true);
    title_->setFont(font);
    for (const QString& name : PageNames()) {
        auto* page = new QWidget(pages_);
        page->setObjectName(QStringLiteral("Page") + QString(name).remove(' '));
        pages_->addWidget(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(pages_, 1);
}

void TInterfaceForm::SetServer(TServerInfo* server) {
    server_ = server;
    ShowPage(PageIndex());
}

int TInterfaceForm::PageIndex() const { return pages_->currentIndex(); }

void TInterfaceForm::ShowPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= pages_->count())
        return;
    pages_->setCurrentIndex(pageIndex);
    UpdateToolbar(pageIndex);
}

void TInterfaceForm::UpdateToolbar(int pageIndex) {
    const QString server = server_ ? QString::fromStdString(server_->DisplayName()) : QString();
    title_->setText(server + QStringLiteral(" - ") + PageNames().value(pageIndex));
}

void TInterfaceForm::EnsureHistoryLoaded(int) {}

void TInterfaceForm::CloseHistory() {}

void TInterfaceForm::ResetHistory() {}

void TInterfaceForm::ShowSnapshot(const TProcessList& snapshot) {
    dropZone_.Append(static_cast<double>(snapshot.Count()));
}

}  // namespace quenvar::ui
