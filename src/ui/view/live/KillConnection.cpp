/*
 * Sends a KILL for one server process through a single connection and query owned by the object.
 * Each call applies the given connection settings and a command timeout before executing, under a
 * mutex so that concurrent kills never share the connection at once.
 */
#include "KillConnection.h"

#include "engine/monitor/ServerInfo.h"
#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/sqlserver/SqlConnection.h"
#include "engine/sqlserver/SqlQuery.h"

namespace quenvar::ui {

TKillConnection::TKillConnection()
    : connection_(std::make_unique<TSqlConnection>()),
      query_(std::make_unique<TSqlQuery>(*connection_)) {}

TKillConnection::~TKillConnection() = default;

std::string TKillConnection::KillStatement(int processId) {
    // Example: process 57 gives "KILL 57".
    return "KILL " + std::to_string(processId);
}

void TKillConnection::Kill(const TConnectionProperties& settings, int processId) {
    // The lock covers settings, timeout and execution, since all calls reuse the same connection
    // and query.
    std::lock_guard lock(mutex_);
    ApplyConnectionProperties(settings, *connection_);
    // A server that stops answering must not hold the kill for ever.
    query_->SetCommandTimeout(settings.ExecutionTimeOut > 0
                                  ? settings.ExecutionTimeOut
                                  : TServerInfo::kUnlimitedStatementTimeout);
    query_->SetSQLText(KillStatement(processId));
    query_->Execute();
}

}  // namespace quenvar::ui
