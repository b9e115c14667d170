#pragma once

#include <string>

#include "engine/process/ProcessList.h"
#include "engine/monitor/ServerState.h"

namespace quenvar {

class TServerInfo;

// What a server tells the user interface. Calls come on any thread (the connect thread, the
// ticker, the caller's own): a UI re-posts them to its own thread and, since the server may be
// deleted in the meantime, finds it again there by its ID. Every member does nothing by default.
// The listener must outlive the servers that report to it.
class TServerListener {
public:
    virtual ~TServerListener() = default;

    virtual void OnStateChanged(TServerInfo& /*server*/, TServerState /*state*/) {}

    // The text and tree image the server's node should show now (see TServerInfo::NodeText and
    // NodeImage).
    virtual void OnNodeChanged(TServerInfo& /*server*/, const std::string& /*text*/,
                               int /*image*/) {}

    // A connect attempt has ended; State() and LastError() tell how.
    virtual void OnConnectDone(TServerInfo& /*server*/) {}

    virtual void OnMonitoringChanged(TServerInfo& /*server*/, bool /*on*/) {}

    // The server's five page nodes ("Monitor", "Process Blocking", "History", "Reporting",
    // "Alerts") should be added under its node now, unless it has them already.
    virtual void OnPagesNeeded(TServerInfo& /*server*/) {}

    // Monitoring went off: the view releases its own connection to the history file.
    virtual void OnCloseHistory(TServerInfo& /*server*/) {}

    // A poll has ended (on the ticker thread); ShowLatest now has a snapshot to hand over.
    virtual void OnPollDone(TServerInfo& /*server*/) {}

    // ShowLatest hands over the snapshot of the newest finished poll: a copy the listener may keep.
    virtual void OnSnapshot(TServerInfo& /*server*/, const TProcessList& /*snapshot*/) {}
};

}  // namespace quenvar
