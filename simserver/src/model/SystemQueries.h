#pragma once

#include <string>

#include "model/DatabaseCatalog.h"
#include "model/ServerIdentity.h"
#include "model/SimTime.h"
#include "model/SqlValues.h"

namespace qsim {

// The answers of the server's fixed informational statements: server properties, xp_msver,
// folders, database lists and sizes, the distribution database.
class SystemQueries {
public:
    // SERVERPROPERTY(name) as sql_variant: NULL for a property the server does not know.
    static Value ServerProperty(const ServerIdentity& identity, const std::string& name);
    static StatementResult Collation(const ServerIdentity& identity);
    static StatementResult Platform(const ServerIdentity& identity);
    static StatementResult TimeZone(SimTime now, SimTime utcNow);
    static StatementResult ServerDirectory();
    static StatementResult DatabaseInfo(const DatabaseCatalog& databases,
                                        const ServerIdentity& identity);
    // Databases the login may use: all of them for a sysadmin, otherwise those open to guests.
    static StatementResult DataSize(const DatabaseCatalog& databases, bool sysadmin);
    static StatementResult LogSpace(const DatabaseCatalog& databases);
    // The server is no distributor: sp_helpdistributiondb fails as it does on such a server.
    static StatementResult DistributionDatabase();

    // The informational message DBCC ends with.
    static SqlMessage DbccCompleted();
};

}  // namespace qsim
