/*
 * Drives SimDatabase through its text control commands and the calls the protocol layer uses.
 * Command returns a one-line reply starting "ok " or "error ". The tests check rejected lines,
 * process defaults and changes, and the clock. They also check injected faults that affect
 * replies, statements, logins and sessions, and the request counters shown by stats.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SimTestSupport.h"
#include "TemplateFile.h"
#include "model/SimTime.h"

namespace qsim {
namespace {

using test::AddProcess;
using test::ExpectOk;
using test::FindProcess;
using test::FirstError;
using test::LoginAs;
using test::RunOne;

TEST(ControlCommands, BadLinesAreAnsweredWithAnErrorAndChangeNothing) {
    SimDatabase database;
    const int16_t spid = AddProcess(database, R"({"spid":60})");
    // The process listing is kept to show that none of the rejected lines changed anything.
    const std::string before = database.Command("processes");
    // The lines include unknown words, missing or extra arguments, bad JSON, and unknown fields or
    // databases. Others use the taken spid 60, spids 0 and 40000, impossible dates, or last_batch
    // together with last_batch_ago. Others block a process on itself or on a missing one, or give
    // out-of-range fault values.
    const char* const lines[] = {
        "",
        "frobnicate",
        "login add onlyname",
        "login add x y superuser",
        "process",
        "process add",
        "process add {not json",
        "process add []",
        R"(process add {"dbname":"NoSuchDb"})",
        R"(process add {"spid":60})",
        R"(process add {"spid":0})",
        R"(process add {"spid":40000})",
        R"(process add {"colour":"red"})",
        R"(process add {"cpu":"lots"})",
        R"(process add {"last_batch":"yesterday"})",
        R"(process add {"last_batch":"2024-02-30 10:00:00"})",
        R"(process add {"last_batch_ago":5,"last_batch":"2024-05-01 10:00:00"})",
        R"(process set 60 {"spid":61})",
        R"(process set 99 {"cpu":1})",
        "process remove 99",
        "process remove 3",
        "process remove abc",
        "block 60",
        "block 60 60",
        "block 60 99",
        "block 60 61 62",
        "unblock 99",
        "batch 99 SELECT 1",
        "clock offset soon",
        "clock offset 1e300",
        "clock utcoffset 20",
        "clock freeze 2024-13-01 00:00:00",
        "clock backwards",
        "tick -5",
        "fault delay 1",
        "fault delay x 100",
        "fault delay 1 99999999",
        "fault error 1 50001",
        "fault error 1 0 text",
        "fault refuse-logins maybe",
        "fault melt",
        "stats everything",
        "processes now",
        "scenario load",
        "scenario load /no/such/file.json",
        "scenario run x",
        "demo stop",
    };
    for (const char* line : lines) {
        const std::string reply = database.Command(line);
        // rfind at 0 tests the prefix, and the reply must also stay on one line.
        EXPECT_EQ(reply.rfind("error ", 0), 0u) << line << " -> " << reply;
        EXPECT_EQ(reply.find('\n'), std::string::npos) << line;
    }
    EXPECT_EQ(database.Command("processes"), before);
    // The setup process really got spid 60, so the duplicate-spid line did collide.
    EXPECT_EQ(spid, 60);
}

TEST(ControlCommands, ProcessAddFillsDefaultsAndTakesTheNextFreeSpid) {
    SimDatabase database;
    ExpectOk(database, "clock freeze 2024-05-10 12:00:00.000");
    AddProcess(database, R"({"spid":51})");
    // With 51 taken, the next free spid is 52.
    const int16_t spid = AddProcess(
        database, R"({"hostname":"WEB-03","login_time_ago":3600,"last_batch_ago":1.5,)"
                  R"("physical_io":9000000000,"dbname":"sales","inputbuffer":"exec dbo.x"})");
    EXPECT_EQ(spid, 52);

    const nlohmann::json process = FindProcess(database, spid);
    // Unset fields get defaults: sleeping, AWAITING COMMAND, not blocked.
    EXPECT_EQ(process["status"], "sleeping");
    EXPECT_EQ(process["cmd"], "AWAITING COMMAND");
    EXPECT_EQ(process["blocked"], 0);
    // The database name is stored in its known spelling, Sales, not as given.
    EXPECT_EQ(process["dbname"], "Sales");
    EXPECT_EQ(process["physical_io"], 9000000000);
    // The _ago fields count back from the frozen clock: 3600 s gives 11:00:00.000, and 1.5 s gives
    // 11:59:58.500.
    EXPECT_EQ(process["login_time"], "2024-05-10 11:00:00.000");
    EXPECT_EQ(process["last_batch"], "2024-05-10 11:59:58.500");
    EXPECT_EQ(process["inputbuffer"], "exec dbo.x");
}

TEST(ControlCommands, ProcessChangesBlockingAndBatches) {
    SimDatabase database;
    ExpectOk(database, "clock freeze 2024-05-10 12:00:00.000");
    const int16_t head = AddProcess(database, "{}");
    const int16_t victim = AddProcess(database, R"({"cmd":"UPDATE","status":"runnable"})");

    ExpectOk(database, "block " + std::to_string(victim) + " " + std::to_string(head));
    nlohmann::json row = FindProcess(database, victim);
    EXPECT_EQ(row["blocked"], head);
    // block also marks the victim suspended with waittype 5 but leaves cmd alone.
    EXPECT_EQ(row["status"], "suspended");
    EXPECT_EQ(row["waittype"], 5);
    EXPECT_EQ(row["cmd"], "UPDATE");

    // tick moves the frozen clock 10 s, and batch then stamps that time as last_batch.
    ExpectOk(database, "tick 10");
    ExpectOk(database, "batch " + std::to_string(victim) + " UPDATE dbo.Stock SET Qty = 0");
    row = FindProcess(database, victim);
    EXPECT_EQ(row["last_batch"], "2024-05-10 12:00:10.000");
    EXPECT_EQ(row["inputbuffer"], "UPDATE dbo.Stock SET Qty = 0");

    ExpectOk(database, "process set " + std::to_string(victim) + R"( {"cpu":77,"hostname":"H2"})");
    // unblock clears blocked, and the values from process set stay.
    ExpectOk(database, "unblock " + std::to_string(victim));
    row = FindProcess(database, victim);
    EXPECT_EQ(row["blocked"], 0);
    EXPECT_EQ(row["cpu"], 77);
    EXPECT_EQ(row["hostname"], "H2");

    ExpectOk(database, "block " + std::to_string(victim) + " " + std::to_string(head));
    // Removing the head also releases its victim.
    ExpectOk(database, "process remove " + std::to_string(head));
    EXPECT_EQ(FindProcess(database, victim)["blocked"], 0);

    const int16_t client = LoginAs(database, "sa");
    // process clear removes added processes but keeps logged-in client sessions and system spid 1.
    ExpectOk(database, "process clear");
    EXPECT_TRUE(FindProcess(database, victim).is_null());
    EXPECT_FALSE(FindProcess(database, client).is_null());
    EXPECT_FALSE(FindProcess(database, 1).is_null());  // system processes stay
}

TEST(ControlCommands, ClockOffsetMovesGetdateAndUtcOffsetMovesTheTimeZone) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    ExpectOk(database, "clock utcoffset -5");
    // The TimeZone template reads the UTC offset back as -5.
    const StatementResult zone = RunOne(database, spid, test::TemplateText("TimeZone"));
    EXPECT_EQ(test::IntCell(*zone.resultSet, 0, "OFFSET"), -5);

    ExpectOk(database, "clock freeze 2024-05-10 12:00:00.000");
    ExpectOk(database, "clock offset 3600");
    // Both reads of clock now use the 3600 s offset, and on a frozen clock they match exactly.
    const std::string now = database.Command("clock now");
    const std::string local = database.Command("clock now");
    ExpectOk(database, "clock offset 0");
    // substr(3) drops the "ok " prefix of the reply.
    const auto ahead = ParseSimTime(now.substr(3));
    const auto behind = ParseSimTime(database.Command("clock now").substr(3));
    ASSERT_TRUE(ahead && behind);
    // The difference is in milliseconds: one hour is 3600000, with 5000 ms allowed.
    EXPECT_NEAR(static_cast<double>(*ahead - *behind), 3600000.0, 5000.0);
    EXPECT_EQ(now, local);  // frozen
}

TEST(Faults, DelayedRepliesAreConsumedOneByOne) {
    SimDatabase database;
    // Two replies are delayed by 250 ms each; TakeReplyDelay uses one up per call, then returns 0.
    ExpectOk(database, "fault delay 2 250");
    EXPECT_EQ(database.TakeReplyDelay(), std::chrono::milliseconds(250));
    EXPECT_EQ(database.TakeReplyDelay(), std::chrono::milliseconds(250));
    EXPECT_EQ(database.TakeReplyDelay(), std::chrono::milliseconds(0));
    ExpectOk(database, "fault delay 5 100");
    // fault clear discards the delays still pending.
    ExpectOk(database, "fault clear");
    EXPECT_EQ(database.TakeReplyDelay(), std::chrono::milliseconds(0));
}

TEST(Faults, NextStatementsFailWithTheGivenError) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    // The next two statements fail with number 1205 and this text; severity 16 is not given in the
    // command.
    ExpectOk(database, "fault error 2 1205 Transaction was deadlocked. Rerun the transaction.");

    const BatchReply reply = database.ExecuteBatch(spid, "SELECT 1; SELECT 2; SELECT 3");

    ASSERT_EQ(reply.statements.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(FirstError(reply.statements[i]), nullptr);
        EXPECT_EQ(FirstError(reply.statements[i])->number, 1205);
        EXPECT_EQ(FirstError(reply.statements[i])->severity, 16);
        EXPECT_EQ(FirstError(reply.statements[i])->text,
                  "Transaction was deadlocked. Rerun the transaction.");
    }
    // Once the count is used up, statements succeed again, also in a later batch.
    EXPECT_FALSE(reply.statements[2].failed);
    EXPECT_FALSE(RunOne(database, spid, test::TemplateText("GetDateTime")).failed);
}

TEST(Faults, RefusedLoginsFailUntilSwitchedOff) {
    SimDatabase database;
    ExpectOk(database, "fault refuse-logins on");
    // While logins are refused, Login returns a message with number 18456 instead of a spid.
    const auto refused = database.Login({"sa", "demo", "H", "app", "", 1});
    ASSERT_TRUE(std::holds_alternative<SqlMessage>(refused));
    EXPECT_EQ(std::get<SqlMessage>(refused).number, 18456);
    ExpectOk(database, "fault refuse-logins off");
    EXPECT_TRUE(std::holds_alternative<int16_t>(database.Login({"sa", "demo", "H", "app", "", 1})));
    // Only the accepted login is counted.
    EXPECT_EQ(test::Stat(database, "logins"), 1);
}

TEST(Faults, DropAsksTheProtocolLayerToCloseEverySession) {
    SimDatabase database;
    std::vector<int16_t> ended;
    database.SetSessionEndHandler([&](int16_t spid, uint64_t) { ended.push_back(spid); });
    // fault drop calls the session end handler once, with spid 0, rather than once per session.
    ExpectOk(database, "fault drop");
    EXPECT_EQ(ended, std::vector<int16_t>{0});
}

TEST(Stats, CountRequestsByKindUntilReset) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    database.ExecuteBatch(spid, test::TemplateText("GetProcessBlocking"));
    database.ExecuteBatch(spid, test::TemplateText("GetProcessBlocking_IL"));
    database.ExecuteBatch(spid, test::TemplateText("GetDateTime"));
    // dbcc inputbuffer counts as a batch and as an inputbuffer request.
    database.ExecuteBatch(spid, "dbcc inputbuffer(1)");
    // The KILL inside sp_executesql counts as kill, although it came as an RPC.
    database.ExecuteRpc(spid, "sp_executesql", {{"@stmt", std::string("KILL 9999"), false}});

    // Four ExecuteBatch calls, one RPC, two blocking templates, and one login from LoginAs.
    EXPECT_EQ(database.Command("stats"),
              "ok batches=4 rpcs=1 blocking=2 inputbuffer=1 kill=1 getdate=1 logins=1");
    // stats reset zeroes every counter, logins included.
    ExpectOk(database, "stats reset");
    EXPECT_EQ(database.Command("stats"),
              "ok batches=0 rpcs=0 blocking=0 inputbuffer=0 kill=0 getdate=0 logins=0");
}

}  // namespace
}  // namespace qsim
