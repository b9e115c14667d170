#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace quenvar::ui {

// The program's icon in the desktop's notification area (system tray), with its tooltip and mouse
// events. Inactive at creation. Where the desktop has no notification area (IsAvailable() false,
// as under a bare X server or many Wayland shells) activating it shows nothing: the caller must
// then keep the main window reachable instead of hiding it into the tray.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kToolTipLength = 62;

    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    static bool IsAvailable();

    bool Active() const { return active_; }
    void SetActive(bool active);

    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);

    // Cut to its first 62 characters (never inside a character made of two UTF-16 units).
    QString ToolTip() const { return toolTip_; }
    void SetToolTip(const QString& toolTip);

    // Opened by a right click, before RightClick is emitted.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu);

    // True while the icon is in the notification area.
    bool IsShown() const;

signals:
    void Click();
    void DblClick();
    void RightClick(QPoint screenPosition);

private:
    void OnActivated(int reason);

    QSystemTrayIcon* trayIcon_;
    QIcon icon_;
    QString toolTip_;
    QPointer<QMenu> popupMenu_;
    bool active_ = false;
};

}  // namespace quenvar::ui
