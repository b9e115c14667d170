#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace quenvar {

// Owns one ODBC handle (environment, connection or statement) and frees it when destroyed.
class OdbcHandle {
public:
    // Allocates a handle of the type under its parent; throws OdbcError when the driver manager
    // cannot. The environment handle of the process comes from Environment().
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE Get() const { return handle_; }
    SQLSMALLINT Type() const { return type_; }

    // Throws an OdbcError built from this handle's diagnostic records when rc is a failure;
    // 'what' names the operation for the rare failure that leaves no record.
    void Check(SQLRETURN rc, const char* what) const;

    // The process's ODBC 3 environment, created at first use.
    static SQLHENV Environment();

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

}  // namespace quenvar
