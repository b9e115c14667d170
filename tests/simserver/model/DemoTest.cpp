/*
 * Tests the demo mode, in which StartDemo makes the model build and resolve blocking chains by
 * itself as its clock ticks. Observe logs nothing in itself: it runs the blocking template on a
 * given session and matches each returned spid against the waittype that the "processes" control
 * command lists for it. The first two tests only step the clock with "tick" and read these views.
 * The third drives logins, batches, control commands and the demo thread on one SimDatabase at the
 * same time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "SimTestSupport.h"
#include "TemplateFile.h"

namespace qsim {
namespace {

using test::IntCell;
using test::LoginAs;

// What one look at the blocking picture yields: the row count of the blocking template, how many
// of those rows have a listed waittype of at least 1024, and the largest dt cell among them.
struct Observed {
    std::size_t rows = 0;
    std::size_t latchWaiters = 0;
    int64_t longestDt = 0;
};

// The template must yield a result set, because it is dereferenced without a check. The
// "processes" reply is parsed separately to get waittypes, which the template's rows are not read
// for.
Observed Observe(SimDatabase& database, int16_t spid) {
    const StatementResult result =
        test::RunOne(database, spid, test::TemplateText("GetProcessBlocking"));
    Observed observed;
    const ResultSet& set = *result.resultSet;
    observed.rows = set.rows.size();
    std::map<int64_t, int64_t> waittypes;
    // substr(3) drops the "ok " that a successful control reply starts with, leaving the JSON
    // array.
    for (const auto& process : nlohmann::json::parse(database.Command("processes").substr(3))) {
        waittypes[process["spid"].get<int64_t>()] = process["waittype"].get<int64_t>();
    }
    for (std::size_t row = 0; row < set.rows.size(); ++row) {
        observed.longestDt = std::max(observed.longestDt, IntCell(set, row, "dt"));
        // operator[] yields 0 for a spid the listing lacks, so such a row is never counted as a
        // waiter.
        if (waittypes[IntCell(set, row, "spid")] >= 1024) {
            ++observed.latchWaiters;
        }
    }
    return observed;
}

// Blocking is checked twice. After 3 ticks at least 2 rows must show. Over 200 further one-second
// ticks the largest picture must reach 12 rows, some latch waiter must appear and some dt must
// exceed 30.
TEST(Demo, BlockingAppearsWithinSecondsAndPilesUpNowAndThen) {
    SimDatabase database;
    database.StartDemo();
    const int16_t spid = LoginAs(database, "monitor");
    // The demo keeps the default logins, so sa still logs in beside monitor.
    EXPECT_NE(LoginAs(database, "sa"), 0);

    test::ExpectOk(database, "tick 3");
    EXPECT_GE(Observe(database, spid).rows, 2u);

    std::size_t largest = 0;
    std::size_t latchWaiters = 0;
    int64_t longestDt = 0;
    // Waiters are summed over all 200 looks, so one waiter seen in several seconds counts each
    // time; only a non-zero total is required.
    for (int second = 0; second < 200; ++second) {
        test::ExpectOk(database, "tick 1");
        const Observed observed = Observe(database, spid);
        largest = std::max(largest, observed.rows);
        latchWaiters += observed.latchWaiters;
        longestDt = std::max(longestDt, observed.longestDt);
    }
    EXPECT_GE(largest, 12u);
    EXPECT_GT(latchWaiters, 0u);
    EXPECT_GT(longestDt, 30);
}

// A head blocker is a spid that another row names in "blocked" while its own "blocked" is 0. After
// 5 ticks at least one must exist, and each must be sleeping, awaiting a command, with one open
// transaction.
TEST(Demo, HeadBlockersSitIdleInAnOpenTransaction) {
    SimDatabase database;
    database.StartDemo();
    test::ExpectOk(database, "tick 5");
    const auto rows = nlohmann::json::parse(database.Command("processes").substr(3));
    std::set<int64_t> blockers;
    for (const auto& row : rows) {
        if (row["blocked"].get<int>() > 0) {
            blockers.insert(row["blocked"].get<int>());
        }
    }
    ASSERT_FALSE(blockers.empty());
    std::size_t idleInTransaction = 0;
    for (const auto& row : rows) {
        // Blockers that are themselves blocked sit inside a chain and are skipped; only heads are
        // checked.
        if (blockers.count(row["spid"].get<int>()) != 0 && row["blocked"] == 0) {
            EXPECT_EQ(row["open_tran"], 1);
            EXPECT_EQ(row["status"], "sleeping");
            EXPECT_EQ(row["cmd"], "AWAITING COMMAND");
            ++idleInTransaction;
        }
    }
    EXPECT_GT(idleInTransaction, 0u);
}

// Client threads, control commands and the demo's own thread share one model.
TEST(Demo, ClientsControlAndDemoRunSideBySide) {
    SimDatabase database;
    std::atomic<int> endedSessions{0};
    // The handler runs on whichever thread ends a session, so the counter is atomic.
    database.SetSessionEndHandler([&](int16_t, uint64_t) { ++endedSessions; });
    database.StartDemo();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Three client threads each run 30 rounds of login, blocking template, an inputbuffer-and-KILL
    // batch, and logout, all on the shared model.
    for (int client = 0; client < 3; ++client) {
        threads.emplace_back([&database, &failures] {
            for (int round = 0; round < 30; ++round) {
                const auto login = database.Login({"sa", "demo", "H", "app", "", 1});
                // A refused login counts as a failure and skips the rest of that round, since
                // there is no spid to use.
                if (!std::holds_alternative<int16_t>(login)) {
                    ++failures;
                    continue;
                }
                const int16_t spid = std::get<int16_t>(login);
                const BatchReply reply =
                    database.ExecuteBatch(spid, test::TemplateText("GetProcessBlocking_IL"));
                if (reply.statements.empty() || reply.statements[0].failed) {
                    ++failures;
                }
                // The reply is ignored: spids 60 and 61 may or may not exist at that moment, and
                // only concurrent use of these paths is exercised.
                database.ExecuteBatch(spid, "dbcc inputbuffer(60); KILL 61");
                database.Logout(spid);
            }
        });
    }
    // A fourth thread sends control commands meanwhile, advancing the clock, listing processes and
    // issuing "fault drop".
    threads.emplace_back([&database] {
        for (int round = 0; round < 30; ++round) {
            database.Command("tick 1");
            database.Command("processes");
            database.Command("fault drop");
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(endedSessions.load(), 30);  // KILL 61 may have hit a client too
}

}  // namespace
}  // namespace qsim
