/*
 * Answers a blocking query against the simulated process table. Run first marks each spid that
 * some process names as its blocker, then emits one row for every process that is blocked or
 * blocks another, skipping rows with an unknown database, a last batch ten or more days old, or,
 * in the IgnoreLatchWaits variant, a waittype from kFirstLatchWaitType up. dt is the number of
 * seconds since the last batch; when it does not fit an int, the whole result is replaced by error
 * 535 and marked failed. Columns gives the schema, in the order Run fills each row.
 */
#include "model/BlockingQuery.h"

#include <limits>

#include "model/Text.h"

namespace qsim {
namespace {

constexpr uint16_t kFirstLatchWaitType = 1024;

// Tests the range of dt against int32.
bool FitsInt(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

SqlMessage DateDiffOverflow() {
    return {535,
            1,
            16,
            "The datediff function resulted in an overflow. The number of dateparts separating "
            "two date/time instances is too large. Try to use datediff with a less precise "
            "datepart.",
            "",
            1};
}

// rtrim(c.hostname) + ' (' + cast(c.spid as varchar(20)) + ')', or NULL without a blocker row.
Value BlockName(const ProcessTable& processes, const Process& process) {
    // blocked 0 means not blocked; a blocker spid missing from the table also gives NULL. Example:
    // blocked = 51, where spid 51 has hostname "APP01", gives "APP01 (51)".
    const Process* blocker = process.blocked != 0 ? processes.Find(process.blocked) : nullptr;
    if (blocker == nullptr) {
        return std::monostate{};
    }
    // Padding to 128 and then trimming right blanks also drops trailing blanks that the hostname
    // itself holds.
    return TrimRightBlanks(PadToLength(blocker->hostname, 128)) + " (" +
           std::to_string(blocker->spid) + ")";
}

}  // namespace

std::vector<ColumnInfo> BlockingQuery::Columns() {
    // Each row built in Run lists its values in this same order, so a new column must be added in
    // both places.
    return {
        {"dt", ColumnType::Int, 0, true},
        {"ct", ColumnType::DateTime, 0, false},
        {"dbname", ColumnType::NVarChar, 128, true},
        {"blockname", ColumnType::NVarChar, 151, true},
        {"spid", ColumnType::SmallInt, 0, false},
        {"kpid", ColumnType::SmallInt, 0, false},
        {"blocked", ColumnType::SmallInt, 0, false},
        {"cpu", ColumnType::Int, 0, false},
        {"physical_io", ColumnType::BigInt, 0, false},
        {"memusage", ColumnType::Int, 0, false},
        {"login_time", ColumnType::DateTime, 0, false},
        {"last_batch", ColumnType::DateTime, 0, false},
        {"status", ColumnType::NChar, 30, false},
        {"hostname", ColumnType::NChar, 128, false},
        {"cmd", ColumnType::NChar, 16, false},
        {"nt_domain", ColumnType::NChar, 128, false},
        {"nt_username", ColumnType::NChar, 128, false},
        {"loginame", ColumnType::NChar, 128, false},
        {"program_name", ColumnType::NChar, 128, false},
    };
}

StatementResult BlockingQuery::Run(const ProcessTable& processes, const DatabaseCatalog& databases,
                                   SimTime now, Variant variant) {
    // One pass to learn who blocks someone; spids index the table directly.
    std::vector<bool> blocksSomeone(std::numeric_limits<int16_t>::max() + 1, false);
    for (const auto& [spid, process] : processes.Rows()) {
        // Only positive blocker spids are marked; the vector has int16 max + 1 slots, so any
        // positive int16 spid fits.
        if (process.blocked > 0) {
            blocksSomeone[process.blocked] = true;
        }
    }

    const SqlDateTime currentTime = ToSqlDateTime(now);
    StatementResult result;
    ResultSet& set = result.resultSet.emplace();
    set.columns = Columns();
    for (const auto& [spid, process] : processes.Rows()) {
        // A head blocker gets a row too: if 52 is blocked by 51, both 51 and 52 appear, while an
        // idle spid 60 does not. The spid <= 0 test keeps negative spids out of the index.
        if (process.blocked <= 0 && (spid <= 0 || !blocksSomeone[spid])) {
            continue;
        }
        const Database* database = databases.FindById(process.dbid);
        if (database == nullptr) {
            continue;
        }
        const SqlDateTime lastBatch = ToSqlDateTime(process.last_batch);
        if (DateDiffDays(lastBatch, currentTime) >= 10) {
            continue;
        }
        if (variant == Variant::IgnoreLatchWaits && process.waittype >= kFirstLatchWaitType) {
            continue;
        }
        const int64_t dt = DateDiffSeconds(lastBatch, currentTime);
        // Returns at the first overflow and discards the rows built so far.
        if (!FitsInt(dt)) {
            StatementResult failure;
            failure.messages.push_back(DateDiffOverflow());
            failure.failed = true;
            return failure;
        }
        set.rows.push_back({
            dt,
            currentTime,
            database->name,
            BlockName(processes, process),
            int64_t{process.spid},
            int64_t{process.kpid},
            int64_t{process.blocked},
            int64_t{process.cpu},
            process.physical_io,
            int64_t{process.memusage},
            ToSqlDateTime(process.login_time),
            lastBatch,
            PadToLength(process.status, 30),
            PadToLength(process.hostname, 128),
            PadToLength(process.cmd, 16),
            PadToLength(process.nt_domain, 128),
            PadToLength(process.nt_username, 128),
            PadToLength(process.loginame, 128),
            PadToLength(process.program_name, 128),
        });
    }
    result.rowCount = static_cast<int64_t>(set.rows.size());
    return result;
}

}  // namespace qsim
