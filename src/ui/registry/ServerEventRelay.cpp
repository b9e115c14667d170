/*
 * Turns the engine's server listener calls into Qt signals for the UI. Each override converts the
 * std::string arguments to QString and emits the matching signal, usually with the same values.
 * Because the relay is a QObject living on the UI thread, a signal emitted from an engine thread
 * reaches UI-thread receivers through a queued connection by default. The constructor registers
 * TPollAlert so that such queued deliveries can copy it.
 */
#include "ServerEventRelay.h"

namespace quenvar::ui {

namespace {

// Treats the bytes as UTF-8, which is what QString::fromStdString expects.
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ServerEventRelay::ServerEventRelay(QObject* parent) : QObject(parent) {
    // Queued signals must copy their arguments, and that needs the type to be registered at run
    // time.
    qRegisterMetaType<TPollAlert>();
}

void ServerEventRelay::OnStateChanged(const std::string& id, TServerState state,
                                      const std::string& lastError) {
    // The state travels as a plain int, so the signal needs no metatype for TServerState.
    emit StateChanged(Text(id), static_cast<int>(state), Text(lastError));
}

void ServerEventRelay::OnNodeChanged(const std::string& id, const std::string& text, int image) {
    emit NodeChanged(Text(id), Text(text), image);
}

// Only the ID is forwarded; receivers look the state up again by that ID.
void ServerEventRelay::OnConnectDone(const std::string& id, TServerState, const std::string&,
                                     bool) {
    emit ConnectDone(Text(id));
}

void ServerEventRelay::OnMonitoringChanged(const std::string& id, bool on) {
    emit MonitoringChanged(Text(id), on);
}

void ServerEventRelay::OnPagesNeeded(const std::string& id) { emit PagesNeeded(Text(id)); }

void ServerEventRelay::OnCloseHistory(const std::string& id) { emit CloseHistory(Text(id)); }

void ServerEventRelay::OnAlert(const std::string& id, const TPollAlert& alert) {
    emit Alert(Text(id), alert);
}

void ServerEventRelay::OnSnapshot(const std::string& id, const TProcessList& snapshot) {
    emit Snapshot(Text(id), snapshot);
}

}  // namespace quenvar::ui
