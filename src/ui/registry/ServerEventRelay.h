#pragma once

#include <QObject>
#include <QString>

#include "engine/monitor/ServerListener.h"

namespace quenvar::ui {

// Hands what the servers report to the UI thread. The engine calls the listener on any thread;
// each call becomes a signal carrying the server's ID, delivered queued to receivers on the UI
// thread, which find the server again by that ID (it may have been deleted meanwhile).
class ServerEventRelay : public QObject, public TServerListener {
    Q_OBJECT
public:
    explicit ServerEventRelay(QObject* parent = nullptr);

    void OnStateChanged(TServerInfo& server, TServerState state) override;
    void OnNodeChanged(TServerInfo& server, const std::string& text, int image) override;
    void OnConnectDone(TServerInfo& server) override;
    void OnMonitoringChanged(TServerInfo& server, bool on) override;
    void OnPagesNeeded(TServerInfo& server) override;
    void OnCloseHistory(TServerInfo& server) override;
    void OnSnapshot(TServerInfo& server, const TProcessList& snapshot) override;

signals:
    void StateChanged(const QString& id, int state);
    void NodeChanged(const QString& id, const QString& text, int image);
    void ConnectDone(const QString& id);
    void MonitoringChanged(const QString& id, bool on);
    void PagesNeeded(const QString& id);
    void CloseHistory(const QString& id);
    // Emitted on the UI thread (the release timer's ShowLatest): delivered directly.
    void Snapshot(const QString& id, const quenvar::TProcessList& snapshot);
};

}  // namespace quenvar::ui
