// Client sessions in the model: a session's identity beyond its spid, the state of a session
// whose reply is held back, and control commands in any letter case.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "SimTestSupport.h"
#include "model/SimDatabase.h"

namespace qsim {
namespace {

using test::FindProcess;

SessionRef LoginSession(SimDatabase& database, const std::string& host) {
    const auto result = database.LoginSession({"sa", "demo", host, "session tests", "", 1});
    if (!std::holds_alternative<SessionRef>(result)) {
        ADD_FAILURE() << std::get<SqlMessage>(result).text;
        return {};
    }
    return std::get<SessionRef>(result);
}

// A killed session's connection logs out late, after a new session got the same spid: the
// new session must stay.
TEST(Sessions, LateLogoutOfAKilledSessionLeavesTheNextSessionWithItsSpid) {
    SimDatabase database;
    std::vector<std::pair<int16_t, uint64_t>> ended;
    database.SetSessionEndHandler(
        [&](int16_t spid, uint64_t token) { ended.emplace_back(spid, token); });

    const SessionRef victim = LoginSession(database, "VICTIM");
    const SessionRef killer = LoginSession(database, "KILLER");
    ASSERT_NE(victim.token, 0u);
    ASSERT_NE(victim.token, killer.token);
    database.ExecuteBatch(killer.spid, "KILL " + std::to_string(victim.spid));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], std::make_pair(victim.spid, victim.token));

    const SessionRef next = LoginSession(database, "NEXT");
    ASSERT_EQ(next.spid, victim.spid);  // the lowest free spid again
    EXPECT_NE(next.token, victim.token);

    database.Logout(victim);  // the killed connection's thread, late
    const auto row = FindProcess(database, next.spid);
    ASSERT_FALSE(row.is_null());
    EXPECT_EQ(row["hostname"], "NEXT");

    database.Logout(next);
    EXPECT_TRUE(FindProcess(database, next.spid).is_null());
}

TEST(Sessions, ProcessRemoveOfASessionNamesItsToken) {
    SimDatabase database;
    std::vector<std::pair<int16_t, uint64_t>> ended;
    database.SetSessionEndHandler(
        [&](int16_t spid, uint64_t token) { ended.emplace_back(spid, token); });
    const SessionRef session = LoginSession(database, "H");
    test::ExpectOk(database, "process remove " + std::to_string(session.spid));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], std::make_pair(session.spid, session.token));
}

// While a reply is held back (fault delay), the session shows as running its command, as a
// session does on a server while its request runs.
TEST(Sessions, HeldBackRequestShowsAsRunningUntilFinished) {
    SimDatabase database;
    const SessionRef session = LoginSession(database, "H");
    database.ExecuteBatch(session.spid, "SELECT getdate() as ct", true);
    auto row = FindProcess(database, session.spid);
    EXPECT_EQ(row["status"], "running");
    EXPECT_EQ(row["cmd"], "SELECT");

    database.FinishRequest(session);
    row = FindProcess(database, session.spid);
    EXPECT_EQ(row["status"], "sleeping");
    EXPECT_EQ(row["cmd"], "AWAITING COMMAND");

    database.ExecuteRpc(session.spid, "sp_executesql",
                        {{"@stmt", std::string("dbcc inputbuffer(1)"), false}}, true);
    row = FindProcess(database, session.spid);
    EXPECT_EQ(row["status"], "running");
    EXPECT_EQ(row["cmd"], "DBCC");
    database.FinishRequest(session);

    // Without a held-back reply the request is over when the reply is made.
    database.ExecuteBatch(session.spid, "SELECT 1");
    row = FindProcess(database, session.spid);
    EXPECT_EQ(row["status"], "sleeping");
    EXPECT_EQ(row["cmd"], "AWAITING COMMAND");
}

TEST(ControlCase, CommandsAndKeywordsTakeAnyLetterCase) {
    SimDatabase database;
    for (const std::string line :
         {"FAULT DELAY 1 10", "Fault Clear", "fault REFUSE-LOGINS On", "FAULT refuse-logins OFF",
          "LOGIN ADD Someone pw SYSADMIN", "CLOCK FREEZE 2024-05-10 12:00:00", "Clock Run",
          "STATS", "Stats Reset", "PROCESSES", R"(PROCESS ADD {"spid":70,"hostname":"H"})",
          R"(Process Set 70 {"cpu":5})", "BLOCK 70 1", "UNBLOCK 70", "Batch 70 select 1",
          "TICK 1", "PROCESS REMOVE 70", "Process Clear"}) {
        test::ExpectOk(database, line);
    }
    // Values keep their case: the login's name compares case-insensitively, its password not.
    EXPECT_TRUE(std::holds_alternative<int16_t>(
        database.Login({"someone", "pw", "H", "app", "", 1})));
    EXPECT_FALSE(std::holds_alternative<int16_t>(
        database.Login({"someone", "PW", "H", "app", "", 1})));
}

}  // namespace
}  // namespace qsim
