/*
 * Holds one ODBC connection handle and opens it only when asked. Connect fails early on a refusal
 * message or an empty connect string, allocates a connection handle from the shared environment,
 * sets the login time-out and calls SQLDriverConnectW without prompting. Only a successful login
 * stores the handle in dbc_, so a failed attempt leaves the object disconnected. Connected asks
 * the driver whether the link is dead, NativeHandle connects on demand for the statement layer,
 * and MarkLinkLost drops the handle so the next use opens a fresh one.
 */
#include "engine/sqlserver/SqlConnection.h"

#include <cstdint>

#include "engine/sqlserver/OdbcError.h"
#include "engine/sqlserver/OdbcHandle.h"
#include "engine/sqlserver/OdbcText.h"

namespace quenvar {

namespace {

constexpr int kDefaultLoginTimeout = 15;

}  // namespace

TSqlConnection::TSqlConnection() = default;

TSqlConnection::~TSqlConnection() {
    Disconnect();
}

void TSqlConnection::SetConnectString(const std::string& connectString) {
    connectString_ = connectString;
}

void TSqlConnection::SetLoginTimeout(int seconds) {
    // A login time-out of 0 means "wait for ever" to the driver: a silent server would hang
    // the caller for good.
    loginTimeout_ = seconds > 0 ? seconds : kDefaultLoginTimeout;
}

void TSqlConnection::Connect() {
    if (Connected())
        return;
    // Connected was false, but dbc_ may still hold a handle the driver reports as dead; dropping
    // it here makes this call allocate a fresh handle rather than reuse the dead one.
    Disconnect();
    if (!refusal_.empty())
        throw OdbcError(refusal_);
    if (connectString_.empty())
        throw OdbcError("No server is configured for this connection.");

    // The new handle stays in a local until the login succeeds; if any Check throws, unique_ptr
    // frees it and dbc_ keeps its empty state.
    auto dbc = std::make_unique<OdbcHandle>(SQL_HANDLE_DBC, OdbcHandle::Environment());
    dbc->Check(
        SQLSetConnectAttrW(dbc->Get(), SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(loginTimeout_)), 0),
        "The ODBC driver refuses the login time-out.");
    OdbcWideString wide = ToOdbcWide(connectString_);
    SQLSMALLINT outLength = 0;
    try {
        dbc->Check(SQLDriverConnectW(dbc->Get(), nullptr, wide.data(),
                                     static_cast<SQLSMALLINT>(wide.size()), nullptr, 0, &outLength,
                                     SQL_DRIVER_NOPROMPT),
                   "Cannot connect to the server.");
    } catch (const OdbcError& error) {
        // Only a time-out is reworded; any other failure keeps the driver's own text.
        if (!error.IsTimeout())
            throw;
        // The message follows the configured value: 1 gives "within 1 second.", 15 gives "within
        // 15 seconds."; the driver's SQLSTATE and native code are passed on unchanged.
        throw OdbcError("The server did not answer the login within " +
                            std::to_string(loginTimeout_) +
                            (loginTimeout_ == 1 ? " second." : " seconds."),
                        error.SqlState(), error.NativeError());
    }
    dbc_ = std::move(dbc);
}

void TSqlConnection::Disconnect() {
    if (!dbc_)
        return;
    // The handle is released by the reset below whatever SQLDisconnect returns.
    SQLDisconnect(dbc_->Get());
    dbc_.reset();
}

bool TSqlConnection::Connected() const {
    if (!dbc_)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    // When the driver cannot answer the dead-connection query, the fall-through below treats the
    // link as alive.
    if (SQL_SUCCEEDED(SQLGetConnectAttr(dbc_->Get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
        return dead != SQL_CD_TRUE;
    return true;
}

void* TSqlConnection::NativeHandle() {
    Connect();
    // Connect either leaves dbc_ set or throws, so dbc_ is not null here.
    return dbc_->Get();
}

void TSqlConnection::MarkLinkLost() {
    Disconnect();
}

}  // namespace quenvar
