#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include "engine/monitor/ServerListener.h"
#include "engine/poll/PollAlert.h"

Q_DECLARE_METATYPE(quenvar::TPollAlert)

namespace quenvar::ui {

// Hands what the servers report to the UI thread. The engine calls the listener on any thread;
// each call becomes a signal carrying the server's ID and the values reported, delivered queued
// to receivers on the UI thread, which find the server again by that ID (it may have been
// deleted meanwhile).
class ServerEventRelay : public QObject, public TServerListener {
    Q_OBJECT
public:
    explicit ServerEventRelay(QObject* parent = nullptr);

    void OnStateChanged(const std::string& id, TServerState state,
                        const std::string& lastError) override;
    void OnNodeChanged(const std::string& id, const std::string& text, int image) override;
    void OnConnectDone(const std::string& id, TServerState state, const std::string& lastError,
                       bool interactive) override;
    void OnMonitoringChanged(const std::string& id, bool on) override;
    void OnPagesNeeded(const std::string& id) override;
    void OnCloseHistory(const std::string& id) override;
    void OnAlert(const std::string& id, const TPollAlert& alert) override;
    void OnSnapshot(const std::string& id, const TProcessList& snapshot) override;

signals:
    void StateChanged(const QString& id, int state, const QString& lastError);
    void NodeChanged(const QString& id, const QString& text, int image);
    void ConnectDone(const QString& id);
    void MonitoringChanged(const QString& id, bool on);
    void PagesNeeded(const QString& id);
    void CloseHistory(const QString& id);
    void Alert(const QString& id, const quenvar::TPollAlert& alert);
    // Emitted on the UI thread (the release timer's ShowLatest): delivered directly.
    void Snapshot(const QString& id, const quenvar::TProcessList& snapshot);
};

}  // namespace quenvar::ui
