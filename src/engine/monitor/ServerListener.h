#pragma once

#include <string>

#include "engine/monitor/ServerState.h"
#include "engine/poll/PollAlert.h"
#include "engine/poll/PollOutcome.h"
#include "engine/process/ProcessList.h"

namespace quenvar {

// What a server tells the user interface. Calls come on any thread (the connect thread, the
// ticker, the caller's own), so each carries the server's ID (fixed for the server's life) and
// the values it reports, never the server itself: a UI re-posts the call to its own thread and
// finds the server there by ID, if it still exists. References passed in are valid for the call
// only. Every member does nothing by default. The listener must outlive the servers that report
// to it.
class TServerListener {
public:
    virtual ~TServerListener() = default;

    // lastError: the server's LastError as the state was set (why it failed, or is not sysadmin).
    virtual void OnStateChanged(const std::string& /*id*/, TServerState /*state*/,
                                const std::string& /*lastError*/) {}

    // The text and tree image the server's node should show now (see TServerInfo::NodeText and
    // NodeImage).
    virtual void OnNodeChanged(const std::string& /*id*/, const std::string& /*text*/,
                               int /*image*/) {}

    // A connect attempt has ended with this state; interactive: the user asked for it, so the
    // outcome is to be shown to them.
    virtual void OnConnectDone(const std::string& /*id*/, TServerState /*state*/,
                               const std::string& /*lastError*/, bool /*interactive*/) {}

    virtual void OnMonitoringChanged(const std::string& /*id*/, bool /*on*/) {}

    // The server's five page nodes ("Monitor", "Process Blocking", "History", "Reporting",
    // "Alerts") should be added under its node now, unless it has them already.
    virtual void OnPagesNeeded(const std::string& /*id*/) {}

    // Monitoring went off: the view releases its own connection to the history file.
    virtual void OnCloseHistory(const std::string& /*id*/) {}

    // A poll stored an alert in the history (once per stored alert, before its OnPollDone).
    virtual void OnAlert(const std::string& /*id*/, const TPollAlert& /*alert*/) {}

    // A poll has ended, on the ticker thread: how it went, and its snapshot (the one ShowLatest
    // hands over next). A failed poll has switched monitoring off.
    virtual void OnPollDone(const std::string& /*id*/, const TPollOutcome& /*outcome*/,
                            const TProcessList& /*snapshot*/) {}

    // ShowLatest hands over the snapshot of the newest finished poll: a copy the listener may keep.
    virtual void OnSnapshot(const std::string& /*id*/, const TProcessList& /*snapshot*/) {}
};

}  // namespace quenvar
