/*
 * Builds the result sets the simulated server returns for its fixed informational statements,
 * using a ServerIdentity, a DatabaseCatalog or the simulation clock. Every method is static and
 * shares no state. Each one fills a column list and rows and wraps them through OneResultSet,
 * which also sets the row count; LogSpace and DistributionDatabase add messages as well. The
 * database rows take their flags from bit tests on each database's status and category values.
 * DataSize limits its list by whether the login is a sysadmin.
 */
#include "model/SystemQueries.h"

#include "model/Text.h"

namespace qsim {
namespace {

// The row count is taken before rows is moved into the result set, and each row must list its
// values in the order of columns.
StatementResult OneResultSet(std::vector<ColumnInfo> columns,
                             std::vector<std::vector<Value>> rows) {
    StatementResult result;
    result.rowCount = static_cast<int64_t>(rows.size());
    result.resultSet = ResultSet{std::move(columns), std::move(rows)};
    return result;
}

// Flags go out as 64-bit integers 1 or 0, which is the form used to fill the integer columns
// below.
int64_t Flag(bool on) {
    return on ? 1 : 0;
}

// The four names are matched case-insensitively, so "MSDB" counts; any other database counts only
// when bit 16 of its category is set.
bool IsSystemDatabase(const Database& database) {
    const std::string name = LowerAscii(database.name);
    return name == "master" || name == "model" || name == "msdb" || name == "tempdb" ||
           (database.category & 16) == 16;
}

// These are the databases DataSize lists for a login that is not sysadmin; model is not among
// them.
bool OpenToGuests(const Database& database) {
    const std::string name = LowerAscii(database.name);
    return name == "master" || name == "tempdb" || name == "msdb";
}

// "SIMPLE" gives 1, "BULK_LOGGED" gives 4, and every other text, including "FULL" or an empty one,
// gives 2; the comparison is case-sensitive.
int64_t RecoveryModel(const std::string& recovery) {
    if (recovery == "SIMPLE") {
        return 1;
    }
    return recovery == "BULK_LOGGED" ? 4 : 2;
}

constexpr const char* kDataDirectory =
    "C:\\Program Files\\Microsoft SQL Server\\MSSQL16.MSSQLSERVER\\MSSQL\\DATA";

}  // namespace

// The name is matched case-insensitively, so "ProductVersion" and "PRODUCTVERSION" give the same
// value. Three names all answer with the machine name, three flags always answer 0, and any other
// name falls through to NULL.
Value SystemQueries::ServerProperty(const ServerIdentity& identity, const std::string& name) {
    const std::string key = LowerAscii(name);
    if (key == "productversion") {
        return identity.productVersion;
    }
    if (key == "productlevel") {
        return identity.productLevel;
    }
    if (key == "productupdatelevel") {
        return identity.productUpdateLevel;
    }
    if (key == "edition") {
        return identity.edition;
    }
    if (key == "engineedition") {
        return int64_t{identity.engineEdition};
    }
    if (key == "collation") {
        return identity.collation;
    }
    if (key == "machinename" || key == "servername" || key == "computernamephysicalnetbios") {
        return identity.machineName;
    }
    if (key == "isclustered") {
        return int64_t{identity.isClustered};
    }
    if (key == "isintegratedsecurityonly" || key == "issingleuser" || key == "ishadrenabled") {
        return int64_t{0};
    }
    return std::monostate{};
}

StatementResult SystemQueries::Collation(const ServerIdentity& identity) {
    // One unnamed nvarchar column holds the server's collation.
    return OneResultSet({{"", ColumnType::NVarChar, 100, true}}, {{identity.collation}});
}

// There is a single row: index 2, the name "Platform", a NULL internal value and the identity's
// platform text.
StatementResult SystemQueries::Platform(const ServerIdentity& identity) {
    return OneResultSet(
        {
            {"Index", ColumnType::SmallInt, 0, true},
            {"Name", ColumnType::NVarChar, 128, true},
            {"Internal_Value", ColumnType::Int, 0, true},
            {"Character_Value", ColumnType::NVarChar, 255, true},
        },
        {{int64_t{2}, std::string("Platform"), std::monostate{}, identity.platform}});
}

StatementResult SystemQueries::TimeZone(SimTime now, SimTime utcNow) {
    // This is the hour difference from the UTC clock to the local clock, as DateDiffHours counts
    // it; with the local clock two hours ahead of UTC, the row holds 2.
    const int64_t hours = DateDiffHours(ToSqlDateTime(utcNow), ToSqlDateTime(now));
    return OneResultSet({{"OFFSET", ColumnType::Int, 0, true}}, {{hours}});
}

StatementResult SystemQueries::ServerDirectory() {
    // Both columns carry the same fixed folder.
    return OneResultSet(
        {
            {"DataDirectory", ColumnType::NVarChar, 512, true},
            {"LogDirectory", ColumnType::NVarChar, 512, true},
        },
        {{std::string(kDataDirectory), std::string(kDataDirectory)}});
}

StatementResult SystemQueries::DatabaseInfo(const DatabaseCatalog& databases,
                                            const ServerIdentity& identity) {
    // One name column, twelve flag columns and five more make 18 columns, and each row pushed
    // below must keep exactly this order.
    std::vector<ColumnInfo> columns = {{"DatabaseName", ColumnType::NVarChar, 128, false}};
    for (const char* name : {"IsSystemDatabase", "IsInLoad", "IsInStandby", "IsOnline", "IsOffline",
                             "IsRestoring", "IsRecovering", "IsSuspect", "IsEmergency",
                             "IsReadOnly", "IsPublished", "IsSubscribed"}) {
        columns.push_back({name, ColumnType::Int, 0, false});
    }
    columns.push_back({"CreationDate", ColumnType::DateTime, 0, false});
    columns.push_back({"FileName", ColumnType::NVarChar, 260, true});
    columns.push_back({"Collation", ColumnType::NVarChar, 128, true});
    columns.push_back({"RecoveryModel", ColumnType::Int, 0, false});
    columns.push_back({"Version", ColumnType::SmallInt, 0, true});

    std::vector<std::vector<Value>> rows;
    // Rows come in name order. IsOnline and IsOffline both come from bit 512 of status, so exactly
    // one of them is 1. IsInStandby, IsRestoring and IsRecovering are always 0. IsPublished is set
    // by category bit 1 or 4, and IsSubscribed by bit 2.
    for (const Database* database : databases.OrderedByName()) {
        const int32_t status = database->status;
        const int32_t category = database->category;
        const bool offline = (status & 512) == 512;
        // The Collation column repeats the server's collation for every database rather than
        // holding one of its own.
        rows.push_back({
            database->name,
            Flag(IsSystemDatabase(*database)),
            Flag((status & 32) == 32),
            int64_t{0},
            Flag(!offline),
            Flag(offline),
            int64_t{0},
            int64_t{0},
            Flag((status & 256) == 256),
            Flag((status & 32768) == 32768),
            Flag((status & 1024) == 1024),
            Flag((category & 1) == 1 || (category & 4) == 4),
            Flag((category & 2) == 2),
            ToSqlDateTime(database->crdate),
            database->filename,
            identity.collation,
            RecoveryModel(database->recovery),
            int64_t{database->version},
        });
    }
    return OneResultSet(std::move(columns), std::move(rows));
}

StatementResult SystemQueries::DataSize(const DatabaseCatalog& databases, bool sysadmin) {
    // A database with this many data pages or more gets a NULL size; below it, size is the page
    // count times 8, so 1000 pages give 8000.
    constexpr int64_t kLargestCountedPages = 268435456;
    std::vector<std::vector<Value>> rows;
    for (const Database* database : databases.OrderedByName()) {
        // A login that is not sysadmin sees only master, tempdb and msdb; the other databases are
        // left out, not reported with NULL.
        if (!sysadmin && !OpenToGuests(*database)) {
            continue;
        }
        Value size = std::monostate{};
        if (database->dataPages < kLargestCountedPages) {
            size = database->dataPages * 8;
        }
        // REMARKS is always NULL.
        rows.push_back({database->name, size, std::monostate{}});
    }
    return OneResultSet(
        {
            {"name", ColumnType::NVarChar, 128, false},
            {"size", ColumnType::BigInt, 0, true},
            {"REMARKS", ColumnType::Int, 0, true},
        },
        std::move(rows));
}

StatementResult SystemQueries::LogSpace(const DatabaseCatalog& databases) {
    std::vector<std::vector<Value>> rows;
    // Unlike the other lists, these rows follow the catalog's id order and include every database
    // whatever the login; Status is always 0.
    for (const auto& [dbid, database] : databases.ById()) {
        rows.push_back({database.name, database.logSizeMb, database.logUsedPercent, int64_t{0}});
    }
    StatementResult result = OneResultSet(
        {
            {"Database Name", ColumnType::NVarChar, 128, true},
            {"Log Size (MB)", ColumnType::Float, 0, true},
            {"Log Space Used (%)", ColumnType::Float, 0, true},
            {"Status", ColumnType::Int, 0, true},
        },
        std::move(rows));
    // The completion message follows the result set, as it does after a DBCC command.
    result.messages.push_back(DbccCompleted());
    return result;
}

StatementResult SystemQueries::DistributionDatabase() {
    // There is no result set: the statement only fails, with error 14071 at severity 16, naming
    // sp_helpdistributiondb.
    StatementResult result;
    result.failed = true;
    result.messages.push_back(
        {14071, 1, 16,
         "Could not find the Distributor or the distribution database for the local server. "
         "The Distributor may not be installed, or the local server may not be configured as a "
         "Publisher at the Distributor.",
         "sp_helpdistributiondb", 1});
    return result;
}

// Number 2528 goes out with an empty procedure name; LogSpace appends it after its rows.
SqlMessage SystemQueries::DbccCompleted() {
    // Severity 0, as SQL Server sends it (a message of severity 10 is a warning to some clients).
    return {2528,
            1,
            0,
            "DBCC execution completed. If DBCC printed error messages, contact your system "
            "administrator.",
            "",
            1};
}

}  // namespace qsim
