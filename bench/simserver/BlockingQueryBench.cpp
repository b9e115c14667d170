/*
 * Times the monitor's blocking-process query against a simulated database of 10 000 processes,
 * once as sent and once with a wait-type condition added. LargeScenario builds the JSON the
 * database loads, and RunQuery logs in and then runs the batch on each iteration. Each benchmark
 * builds and loads its own database, so neither that work nor the login falls inside the timed
 * loop. The first statement's row count from the last iteration is reported as the "rows" counter.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "model/SimDatabase.h"

namespace {

// The monitor's blocking queries as it sends them.
const char* const kBlockingQuery =
    "select distinct datediff(ss, a.last_batch, getdate()) as dt, getdate() as ct, b.name as "
    "dbname\n"
    "  , rtrim(c.hostname) + ' (' + cast(c.spid as varchar(20)) + ')' as blockname\n"
    "  , a.spid, a.kpid, a.blocked, a.cpu, a.physical_io, a.memusage, a.login_time, a.last_batch\n"
    "  , a.status, a.hostname, a.cmd, a.nt_domain, a.nt_username, a.loginame, a.program_name\n"
    "  from master.dbo.sysprocesses a left join master.dbo.sysprocesses c on a.blocked = c.spid, "
    "master.dbo.sysdatabases b\n"
    "  where a.dbid = b.dbid and datediff(day, a.last_batch, getdate()) < 10\n"
    "  and (a.blocked > 0 or exists (select * from master.dbo.sysprocesses d where d.blocked = "
    "a.spid))";

const char* const kLatchCondition = " and a.waittype < 1024";

std::string LatchVariant() {
    std::string text = kBlockingQuery;
    const std::string line6End = "< 10";
    // The condition lands between "< 10" and "\n  and (a.blocked ...", so it joins the where
    // clause as one more ANDed term.
    text.insert(text.find(line6End) + line6End.size(), kLatchCondition);
    return text;
}

// 10 000 processes: a chain of four starts at every 40th process, so 1000 take part in
// blocking; the waiters of every tenth chain wait on a latch.
std::string LargeScenario() {
    std::string json = R"({"processes": [)";
    const char* const databases[] = {"Sales", "Inventory", "HR", "Reporting"};
    for (int i = 0; i < 10000; ++i) {
        const int spid = 51 + i;
        std::string process = R"({"spid":)" + std::to_string(spid) + R"(,"hostname":"HOST)" +
                              std::to_string(i % 97) + R"(","program_name":"App",)" +
                              R"("loginame":"CONTOSO\\app","dbname":")" + databases[i % 4] +
                              R"(","last_batch_ago":)" + std::to_string(i % 600);
        // Position within each block of 40: positions 1 to 3 are each blocked by the spid before
        // them, so position 0 heads a chain of four; 250 blocks times 4 gives the 1000. For
        // example, i = 41 gives spid 92, blocked by 91.
        const int position = i % 40;
        if (position >= 1 && position <= 3) {
            process += R"(,"blocked":)" + std::to_string(spid - 1) + R"(,"status":"suspended")";
            // Block number i / 40 picks the wait type: blocks 0, 10, 20 and so on get 1058, which
            // fails the added "< 1024" test, and the rest get 5, which passes it.
            process += R"(,"waittype":)" + std::string((i / 40) % 10 == 0 ? "1058" : "5");
        }
        json += process + "}" + (i + 1 < 10000 ? "," : "");
    }
    return json + "]}";
}

void RunQuery(benchmark::State& state, const std::string& query) {
    qsim::SimDatabase database;
    database.LoadScenario(LargeScenario());
    const auto login = database.Login({"sa", "demo", "BENCH", "bench", "", 1});
    // std::get throws std::bad_variant_access if the login returned its other alternative instead
    // of a spid.
    const int16_t spid = std::get<int16_t>(login);
    std::size_t rows = 0;
    for (auto _ : state) {
        const qsim::BatchReply reply = database.ExecuteBatch(spid, query);
        // Only the last iteration's count survives the loop to be reported.
        rows = reply.statements.front().resultSet->rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_GetProcessBlocking10000(benchmark::State& state) {
    RunQuery(state, kBlockingQuery);
}

void BM_GetProcessBlockingIL10000(benchmark::State& state) {
    RunQuery(state, LatchVariant());
}

BENCHMARK(BM_GetProcessBlocking10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetProcessBlockingIL10000)->Unit(benchmark::kMillisecond);

}  // namespace
