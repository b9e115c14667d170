#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/SimTime.h"

namespace qsim {

// One row of master.dbo.sysdatabases, with the sizes the size reports give.
struct Database {
    int16_t dbid = 0;
    std::string name;
    std::vector<uint8_t> sid{0x01};
    int16_t mode = 0;
    int32_t status = 65536;
    int32_t status2 = 1090520064;
    SimTime crdate = 0;
    SimTime reserved = 0;
    int32_t category = 0;
    uint8_t cmptlevel = 160;
    std::string filename;
    int16_t version = 957;
    std::string recovery = "FULL";  // SIMPLE, BULK_LOGGED or FULL
    int64_t dataPages = 1024;       // 8 KB pages of the data files
    double logSizeMb = 8.0;
    double logUsedPercent = 10.0;
};

// master.dbo.sysdatabases. Not synchronised: the owner locks.
class DatabaseCatalog {
public:
    static constexpr int16_t kLastSystemDbid = 4;

    // master, tempdb, model and msdb plus Sales, Inventory, HR and Reporting.
    void ResetToDefaults(SimTime created);
    // Keeps the four system databases and drops the others.
    void KeepSystemDatabases();
    // A database with the default files and sizes for its name.
    static Database MakeDatabase(int16_t dbid, const std::string& name, SimTime created);
    // Adds or replaces (by dbid) a database.
    void Put(const Database& database);

    const Database* FindById(int16_t dbid) const;
    // Names compare case-insensitively, as under the server's collation.
    const Database* FindByName(const std::string& name) const;
    const std::map<int16_t, Database>& ById() const { return byId_; }
    // Every database ordered by name.
    std::vector<const Database*> OrderedByName() const;
    int16_t NextFreeDbid() const;

private:
    std::map<int16_t, Database> byId_;
};

}  // namespace qsim
