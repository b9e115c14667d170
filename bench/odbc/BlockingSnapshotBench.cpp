// Reading a 1000-row blocking snapshot from the simulator through the FreeTDS ODBC driver:
// RunTemplate + ReadSnapshot, as one poll does it.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/process/ProcessList.h"
#include "engine/poll/ReadSnapshot.h"
#include "engine/sqlserver/RunTemplate.h"
#include "engine/sqlserver/SqlConnection.h"
#include "engine/sqlserver/SqlQuery.h"
#include "simserver/SimServer.h"

namespace {

// One head blocker plus 999 waiting processes.
constexpr int kRows = 1000;

// Checks only that the reply starts with "ok" (rfind at position 0). Any other reply throws with
// both the command line and the reply.
void Command(qsim::SimServer& server, const std::string& line) {
    std::string reply = server.Command(line);
    if (reply.rfind("ok", 0) != 0)
        throw std::runtime_error(line + " -> " + reply);
}

void BM_ReadBlockingSnapshot(benchmark::State& state) {
    qsim::SimServer server;
    // The port returned here, not the 0 passed in, goes into ServerName at 596.
    const uint16_t port = server.Start("127.0.0.1", 0);
    Command(server, "login add sa demo sysadmin");
    // One head blocker and 999 processes waiting on it: 1000 rows.
    Command(server, R"(process add {"spid":51,"hostname":"head","program_name":"Bench"})");
    // Spids 52 up to 1050 are each blocked by 51: 999 rows plus the head gives kRows.
    for (int spid = 52; spid < 51 + kRows; ++spid) {
        Command(server, "process add {\"spid\":" + std::to_string(spid) + ",\"hostname\":\"host" +
                            std::to_string(spid) +
                            "\",\"program_name\":\"Bench\",\"loginame\":\"bench\"}");
        Command(server, "block " + std::to_string(spid) + " 51");
    }

    quenvar::TConnectionProperties properties;
    properties.ServerName = "127.0.0.1," + std::to_string(port);
    properties.AuthenticationMode = 1;
    properties.LoginName = "sa";
    properties.Password = "demo";
    quenvar::TSqlConnection connection;
    quenvar::ApplyConnectionProperties(properties, connection);
    quenvar::TSqlQuery query(connection);
    // The timeout is set before Connect and applies to every query run in the loop.
    query.SetCommandTimeout(60);
    connection.Connect();

    int64_t rows = 0;
    for (auto _ : state) {
        quenvar::TProcessList list;
        quenvar::RunTemplate(query, "GetProcessBlocking");
        quenvar::ReadSnapshot(query, list);
        // A different row count stops the benchmark with an error rather than timing a wrong
        // snapshot.
        if (list.Count() != kRows) {
            state.SkipWithError("unexpected row count");
            break;
        }
        rows += list.Count();
        benchmark::DoNotOptimize(list);
    }
    // kIsRate divides the total rows by the elapsed time. For example, 100 iterations of 1000 rows
    // in 2 s report 50000 per second.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadBlockingSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
