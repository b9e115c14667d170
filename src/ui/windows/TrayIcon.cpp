/*
 * Wraps one QSystemTrayIcon owned as a child. SetActive decides visibility, but the icon only
 * shows when the desktop has a tray. SetToolTip stores a cut copy of its text. Activation reasons
 * become the Click, DblClick or RightClick signals, and on a right click the popup menu runs
 * first.
 */
#include "ui/windows/TrayIcon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quenvar::ui {

namespace {

// Keeps at most kToolTipLength UTF-16 units. If the last kept unit opens a surrogate pair, it is
// dropped too: a 63-unit text whose 62nd unit is a high surrogate is cut to 61.
QString CutToolTip(const QString& text) {
    if (text.size() <= TTrayIcon::kToolTipLength)
        return text;
    int length = TTrayIcon::kToolTipLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

}  // namespace

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent), trayIcon_(new QSystemTrayIcon(this)) {
    setObjectName(QStringLiteral("TrayIcon"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
}

// Hides the icon before the child tray icon goes away with this object.
TTrayIcon::~TTrayIcon() { SetActive(false); }

bool TTrayIcon::IsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayIcon::SetActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    trayIcon_->setVisible(active && IsAvailable());
}

void TTrayIcon::SetIcon(const QIcon& icon) {
    icon_ = icon;
    trayIcon_->setIcon(icon);
}

void TTrayIcon::SetToolTip(const QString& toolTip) {
    toolTip_ = CutToolTip(toolTip);
    trayIcon_->setToolTip(toolTip_);
}

void TTrayIcon::SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

bool TTrayIcon::IsShown() const { return trayIcon_->isVisible(); }

void TTrayIcon::OnActivated(int reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit Click();
        break;
    case QSystemTrayIcon::DoubleClick:
        emit DblClick();
        break;
    case QSystemTrayIcon::Context: {
        // Taken before exec(), which blocks until the menu closes, so RightClick reports where the
        // click happened.
        const QPoint position = QCursor::pos();
        if (popupMenu_)
            popupMenu_->exec(position);
        emit RightClick(position);
        break;
    }
    default:
        break;
    }
}

}  // namespace quenvar::ui
