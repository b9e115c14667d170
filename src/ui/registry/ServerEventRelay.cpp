#include "ServerEventRelay.h"

#include "engine/monitor/ServerInfo.h"

namespace quenvar::ui {

namespace {

QString IdOf(const TServerInfo& server) { return QString::fromStdString(server.ID); }

}  // namespace

ServerEventRelay::ServerEventRelay(QObject* parent) : QObject(parent) {}

void ServerEventRelay::OnStateChanged(TServerInfo& server, TServerState state) {
    emit StateChanged(IdOf(server), static_cast<int>(state));
}

void ServerEventRelay::OnNodeChanged(TServerInfo& server, const std::string& text, int image) {
    emit NodeChanged(IdOf(server), QString::fromStdString(text), image);
}

void ServerEventRelay::OnConnectDone(TServerInfo& server) { emit ConnectDone(IdOf(server)); }

void ServerEventRelay::OnMonitoringChanged(TServerInfo& server, bool on) {
    emit MonitoringChanged(IdOf(server), on);
}

void ServerEventRelay::OnPagesNeeded(TServerInfo& server) { emit PagesNeeded(IdOf(server)); }

void ServerEventRelay::OnCloseHistory(TServerInfo& server) { emit CloseHistory(IdOf(server)); }

void ServerEventRelay::OnSnapshot(TServerInfo& server, const TProcessList& snapshot) {
    emit Snapshot(IdOf(server), snapshot);
}

}  // namespace quenvar::ui
