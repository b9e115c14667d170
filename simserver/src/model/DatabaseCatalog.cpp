/*
 * Keeps the simulated sysdatabases rows in a map keyed by dbid and builds default rows whose file
 * name, recovery model and sizes follow from the name and dbid. ResetToDefaults replaces the whole
 * map with eight databases numbered 1 to 8 in list order, so the four system databases end exactly
 * at kLastSystemDbid.
 */
#include "model/DatabaseCatalog.h"

#include <algorithm>

#include "model/Text.h"

namespace qsim {
namespace {

constexpr const char* kDataFolder =
    "C:\\Program Files\\Microsoft SQL Server\\MSSQL16.MSSQLSERVER\\MSSQL\\DATA\\";

std::string DataFileName(const std::string& name) {
    const std::string lower = LowerAscii(name);
    // Only msdb gets its own file name. Every other database uses its name, in its original case,
    // plus ".mdf".
    if (lower == "msdb") {
        return std::string(kDataFolder) + "MSDBData.mdf";
    }
    return std::string(kDataFolder) + name + ".mdf";
}

}  // namespace

Database DatabaseCatalog::MakeDatabase(int16_t dbid, const std::string& name, SimTime created) {
    Database database;
    database.dbid = dbid;
    database.name = name;
    database.crdate = created;
    database.reserved = 0;
    database.filename = DataFileName(name);
    const std::string lower = LowerAscii(name);
    // model is not in this list, so it keeps the FULL recovery and status defaults.
    if (lower == "master" || lower == "tempdb" || lower == "msdb") {
        database.recovery = "SIMPLE";
        database.status = 65544;  // trunc. log on chkpt.
    }
    // Sizes grow with dbid. For dbid 5 this gives 12579 pages, a 25.5 MB log, and 4 + 35 % 60 = 39
    // percent of the log used.
    database.dataPages = 1024 + static_cast<int64_t>(dbid) * 2311;
    database.logSizeMb = 8.0 + dbid * 3.5;
    database.logUsedPercent = 4.0 + (dbid * 7 % 60);
    return database;
}

void DatabaseCatalog::ResetToDefaults(SimTime created) {
    byId_.clear();
    static const char* const kNames[] = {"master", "tempdb",    "model", "msdb",
                                         "Sales",  "Inventory", "HR",    "Reporting"};
    int16_t dbid = 1;
    for (const char* name : kNames) {
        Put(MakeDatabase(dbid++, name, created));
    }
}

void DatabaseCatalog::KeepSystemDatabases() {
    std::erase_if(byId_, [](const auto& entry) { return entry.first > kLastSystemDbid; });
}

void DatabaseCatalog::Put(const Database& database) {
    byId_[database.dbid] = database;
}

const Database* DatabaseCatalog::FindById(int16_t dbid) const {
    const auto it = byId_.find(dbid);
    return it == byId_.end() ? nullptr : &it->second;
}

const Database* DatabaseCatalog::FindByName(const std::string& name) const {
    for (const auto& [dbid, database] : byId_) {
        if (EqualsIgnoreCase(database.name, name)) {
            return &database;
        }
    }
    return nullptr;
}

std::vector<const Database*> DatabaseCatalog::OrderedByName() const {
    std::vector<const Database*> ordered;
    for (const auto& [dbid, database] : byId_) {
        ordered.push_back(&database);
    }
    std::sort(ordered.begin(), ordered.end(), [](const Database* a, const Database* b) {
        return LowerAscii(a->name) < LowerAscii(b->name);
    });
    return ordered;
}

// Returns the first unused dbid above the system range: with 1 to 8 present it gives 9, and with
// only 5 and 7 present it gives 6.
int16_t DatabaseCatalog::NextFreeDbid() const {
    int16_t dbid = kLastSystemDbid + 1;
    while (byId_.count(dbid) != 0) {
        ++dbid;
    }
    return dbid;
}

}  // namespace qsim
