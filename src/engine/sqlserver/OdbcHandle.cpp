/*
 * Allocates and frees one ODBC handle and turns failing return codes into OdbcError built from
 * that handle's diagnostic records. A statement handle that cannot be allocated is reported from
 * its connection's records, because the statement handle never came to exist. Environment()
 * allocates the single environment of the process and sets ODBC 3 on it before returning it.
 */
#include "engine/sqlserver/OdbcHandle.h"

#include <cstdint>

#include "engine/sqlserver/OdbcDiagnostics.h"
#include "engine/sqlserver/OdbcError.h"

namespace quenvar {

namespace {

std::string AllocationFailure(SQLSMALLINT type) {
    switch (type) {
        case SQL_HANDLE_ENV:
            return "The ODBC driver manager cannot create an environment.";
        case SQL_HANDLE_DBC:
            return "The ODBC driver manager cannot create a connection.";
        default:
            return "The ODBC driver cannot create a statement.";
    }
}

}  // namespace

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (SQL_SUCCEEDED(rc))
        return;
    handle_ = SQL_NULL_HANDLE;
    if (type == SQL_HANDLE_STMT && parent != SQL_NULL_HANDLE)
        throw ErrorFromDiagnostics(ReadDiagnostics(SQL_HANDLE_DBC, parent),
                                   AllocationFailure(type).c_str());
    throw OdbcError(AllocationFailure(type));
}

OdbcHandle::~OdbcHandle() {
    if (handle_ != SQL_NULL_HANDLE)
        SQLFreeHandle(type_, handle_);
}

void OdbcHandle::Check(SQLRETURN rc, const char* what) const {
    // SQL_SUCCESS_WITH_INFO counts as success, and SQL_NO_DATA is let through as well, so callers
    // that must tell SQL_NO_DATA apart test for it before calling Check.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    throw ErrorFromDiagnostics(ReadDiagnostics(type_, handle_), what);
}

SQLHENV OdbcHandle::Environment() {
    static const OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // A function-local static set by a lambda runs the attribute call once, after the environment
    // exists; if it throws, the language retries the initialisation on the next call.
    static const bool odbc3 = [] {
        environment.Check(
            SQLSetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_OV_ODBC3)), 0),
            "The ODBC driver manager refuses ODBC 3.");
        return true;
    }();
    (void)odbc3;
    return environment.Get();
}

}  // namespace quenvar
