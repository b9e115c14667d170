#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/sqlserver/ConnectionProperties.h"

namespace quenvar {
class TSqlConnection;
class TSqlQuery;
}  // namespace quenvar

namespace quenvar::ui {

// The view's own SQL Server connection (database "master"), used only to end a process. Every kill
// configures it afresh from the server's current settings; it stays connected afterwards. Plain
// engine code: a kill may run on a worker thread, one kill at a time.
class TKillConnection {
public:
    TKillConnection();
    ~TKillConnection();
    TKillConnection(const TKillConnection&) = delete;
    TKillConnection& operator=(const TKillConnection&) = delete;

    // Sends exactly "KILL <processId>". Throws the data access layer's error (OdbcError) with the
    // server's message when the server refuses or cannot be reached.
    void Kill(const TConnectionProperties& settings, int processId);

    static std::string KillStatement(int processId);

private:
    std::mutex mutex_;
    std::unique_ptr<TSqlConnection> connection_;
    std::unique_ptr<TSqlQuery> query_;
};

}  // namespace quenvar::ui
