#pragma once

#include <memory>
#include <string>

namespace quenvar {

class OdbcHandle;

// One ODBC connection to a SQL Server. Configure it (connect string, login time-out), then
// Connect, or let the first statement of a TSqlQuery connect it. Not copyable; one thread at a
// time. A connection whose link died is dropped by the statement that noticed it and opened
// again by the next use, never reused.
class TSqlConnection {
public:
    TSqlConnection();
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection&) = delete;
    TSqlConnection& operator=(const TSqlConnection&) = delete;

    // A full ODBC connection string (see BuildConnectString). Takes effect at the next Connect.
    void SetConnectString(const std::string& connectString);
    const std::string& ConnectString() const { return connectString_; }

    // Seconds the driver may spend reaching the server and logging in; values below 1 mean 15.
    void SetLoginTimeout(int seconds);
    int LoginTimeout() const { return loginTimeout_; }

    // When not empty, Connect fails at once with this message instead of trying: settings that
    // cannot work on this platform (a Named Pipes or RPC network library) say so here.
    void SetConnectRefusal(const std::string& message) { refusal_ = message; }
    const std::string& ConnectRefusal() const { return refusal_; }

    // Opens the connection; a no-op when already connected. Throws OdbcError (the server's
    // login-failed text, an unreachable host ...).
    void Connect();
    // Closes the connection; a no-op when not connected.
    void Disconnect();
    // True while a link is open and not known to be dead.
    bool Connected() const;

    // For the statement layer: the open connection handle (connecting first when needed), and
    // the report that the link died, which closes the connection so the next use reconnects.
    void* NativeHandle();
    void MarkLinkLost();

private:
    std::string connectString_;
    std::string refusal_;
    int loginTimeout_ = 15;
    std::unique_ptr<OdbcHandle> dbc_;
};

}  // namespace quenvar
