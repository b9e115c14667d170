/*
 * Tests of how the model answers what a monitoring client sends: the store's server templates,
 * dbcc inputbuffer, KILL, driver set-up batches, which statement shapes are recognised,
 * sp_executesql RPCs, logins and session rows. Each test builds its own SimDatabase, adds
 * processes and sets the clock through control commands, logs in through the helpers, and reads
 * results by column name. Errors are checked by their number, severity and text through
 * FirstError.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "SimTestSupport.h"
#include "TemplateFile.h"
#include "model/SimTime.h"

namespace qsim {
namespace {

using test::AddProcess;
using test::ExpectOk;
using test::FirstError;
using test::IntCell;
using test::LoginAs;
using test::RunOne;
using test::TextCell;

TEST(ServerTemplates, IsAdminMemberFollowsTheLoginsRole) {
    SimDatabase database;
    // The added login is matched by name regardless of case, so OPERATOR with password secret
    // below logs in as it.
    ExpectOk(database, "login add operator secret sysadmin");
    const std::string text = test::TemplateText("IsAdminMember");
    for (const auto& [user, password, expected] :
         std::vector<std::tuple<std::string, std::string, int64_t>>{
             {"sa", "demo", 1}, {"monitor", "demo", 0}, {"OPERATOR", "secret", 1}}) {
        SCOPED_TRACE(user);
        const StatementResult result = RunOne(database, LoginAs(database, user, password), text);
        ASSERT_TRUE(result.resultSet);
        // The column name "" selects the template's first unnamed column.
        EXPECT_EQ(IntCell(*result.resultSet, 0, ""), expected);
    }
}

// Every template the monitor sends to a server is answered; the ones whose answers the monitor
// reads carry the values and columns it reads.
TEST(ServerTemplates, EveryServerTemplateOfTheStoreIsAnswered) {
    SimDatabase database;
    ExpectOk(database, "clock utcoffset 2");
    const int16_t spid = LoginAs(database, "sa");
    // Expected first-row values of some templates, keyed by template name, as a pair of column
    // name and value; "" names an unnamed column. TimeZone's 2 follows from the "clock utcoffset
    // 2" command.
    const std::map<std::string, std::pair<std::string, Value>> firstValues = {
        {"IsAdminMember", {"", int64_t{1}}},
        {"ProductVersion", {"", std::string("16.0.4125.3")}},
        {"EngineEdition", {"", int64_t{3}}},
        {"Collation", {"", std::string("SQL_Latin1_General_CP1_CI_AS")}},
        {"IsClustered", {"", int64_t{0}}},
        {"Platform", {"Character_Value", std::string("NT x64")}},
        {"TimeZone", {"OFFSET", int64_t{2}}},
        {"GetLoginName", {"", std::string("sa")}},
    };
    for (const std::string& name : test::TemplateNames()) {
        // Templates whose names start with Create are not run against the server here.
        if (name.rfind("Create", 0) == 0) {
            continue;  // history database statements
        }
        SCOPED_TRACE(name);
        const StatementResult result = RunOne(database, spid, test::TemplateText(name));
        // DistributionDB is expected to fail with error 14071 rather than return rows.
        if (name == "DistributionDB") {
            ASSERT_NE(FirstError(result), nullptr);
            EXPECT_EQ(FirstError(result)->number, 14071);
            continue;
        }
        ASSERT_FALSE(result.failed) << (FirstError(result) ? FirstError(result)->text : "");
        ASSERT_TRUE(result.resultSet);
        // Only the GetProcessBlocking templates may return no rows, since this model has no
        // blocking set up.
        EXPECT_TRUE(!result.resultSet->rows.empty() || name.rfind("GetProcessBlocking", 0) == 0);
        const auto expected = firstValues.find(name);
        if (expected != firstValues.end()) {
            EXPECT_EQ(test::Cell(*result.resultSet, 0, expected->second.first),
                      expected->second.second);
        }
    }
}

TEST(ServerTemplates, DatabaseInfoListsSysdatabasesByName) {
    SimDatabase database;
    const StatementResult result =
        RunOne(database, LoginAs(database, "sa"), test::TemplateText("DatabaseInfo"));
    ASSERT_TRUE(result.resultSet);
    std::vector<std::string> names;
    for (std::size_t row = 0; row < result.resultSet->rows.size(); ++row) {
        names.push_back(TextCell(*result.resultSet, row, "DatabaseName"));
        const bool system = names.back() == "master" || names.back() == "model" ||
                            names.back() == "msdb" || names.back() == "tempdb";
        EXPECT_EQ(IntCell(*result.resultSet, row, "IsSystemDatabase"), system ? 1 : 0);
    }
    // The expected order sorts names regardless of case, which puts master, model and msdb between
    // Inventory and Reporting.
    EXPECT_EQ(names, (std::vector<std::string>{"HR", "Inventory", "master", "model", "msdb",
                                               "Reporting", "Sales", "tempdb"}));
}

TEST(InputBuffer, EventInfoIsNvarchar4000AndCutThere) {
    SimDatabase database;
    std::string text = "UPDATE dbo.Orders SET Note = '";
    text.append(5000, 'x');
    text += "' WHERE OrderID = 1";
    // The text contains no double quotes or backslashes, so it can be placed into the JSON string
    // as it is.
    const int16_t process = AddProcess(database, R"({"inputbuffer":")" + text + R"("})");
    const int16_t spid = LoginAs(database, "sa");

    const StatementResult result =
        RunOne(database, spid, "dbcc inputbuffer(" + std::to_string(process) + ")");

    ASSERT_TRUE(result.resultSet);
    const ResultSet& set = *result.resultSet;
    ASSERT_EQ(set.columns.size(), 3u);
    EXPECT_EQ(set.columns[2].name, "EventInfo");
    EXPECT_EQ(set.columns[2].type, ColumnType::NVarChar);
    EXPECT_EQ(set.columns[2].length, 4000u);  // nvarchar(4000), as SQL Server documents
    EXPECT_EQ(TextCell(set, 0, "EventType"), "Language Event");
    EXPECT_EQ(IntCell(set, 0, "Parameters"), 0);
    // The text is plain ASCII, so its first 4000 bytes are also its first 4000 characters.
    EXPECT_EQ(TextCell(set, 0, "EventInfo"), text.substr(0, 4000));

    // 4000 characters, not bytes, and never half a character.
    std::string wide;
    // 2100 repetitions of three UTF-16 units each make 6300 units, well past the 4000 limit.
    for (int i = 0; i < 2100; ++i) {
        wide += "é😀";  // one UTF-16 unit, then a surrogate pair
    }
    const int16_t other = AddProcess(database, R"({"inputbuffer":")" + wide + R"("})");
    const StatementResult cut =
        RunOne(database, spid, "dbcc inputbuffer(" + std::to_string(other) + ")");
    ASSERT_TRUE(cut.resultSet);
    std::string expected;
    for (int i = 0; i < 1333; ++i) {
        expected += "é😀";
    }
    expected += "é";  // 1333 * 3 + 1 = 4000 units; the next pair would not fit
    EXPECT_EQ(TextCell(*cut.resultSet, 0, "EventInfo"), expected);
}

TEST(InputBuffer, CompletionMessageIsSeverityZeroAndNoInfomsgsSuppressesIt) {
    SimDatabase database;
    const int16_t process = AddProcess(database, R"({"inputbuffer":"select 1"})");
    const int16_t spid = LoginAs(database, "sa");
    const StatementResult plain =
        RunOne(database, spid, "dbcc inputbuffer(" + std::to_string(process) + ")");
    // The one message is 2528 at severity 0, which FirstError ignores, so the statement does not
    // fail.
    ASSERT_EQ(plain.messages.size(), 1u);
    EXPECT_EQ(plain.messages[0].number, 2528);
    EXPECT_EQ(plain.messages[0].severity, 0);
    EXPECT_FALSE(plain.failed);

    // WITH NO_INFOMSGS suppresses the message but still returns the result set.
    const StatementResult quiet = RunOne(
        database, spid, "DBCC INPUTBUFFER(" + std::to_string(process) + ") WITH NO_INFOMSGS");
    ASSERT_TRUE(quiet.resultSet);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST(InputBuffer, RpcEventShowsTheProcedureName) {
    SimDatabase database;
    const int16_t client = LoginAs(database, "monitor");
    // The monitor session's last request is this RPC with three parameters, so its input buffer
    // reports the procedure and that count.
    database.ExecuteRpc(client, "sp_executesql",
                        {{"@stmt", std::string("SELECT @P1 AS n"), false},
                         {"@params", std::string("@P1 int"), false},
                         {"@P1", int64_t{7}, false}});
    const StatementResult result = RunOne(database, LoginAs(database, "sa"),
                                          "dbcc inputbuffer(" + std::to_string(client) + ")");
    ASSERT_TRUE(result.resultSet);
    EXPECT_EQ(TextCell(*result.resultSet, 0, "EventType"), "RPC Event");
    EXPECT_EQ(IntCell(*result.resultSet, 0, "Parameters"), 3);
    EXPECT_EQ(TextCell(*result.resultSet, 0, "EventInfo"), "sp_executesql");
}

TEST(InputBuffer, ShowsTheLastBatchOfAClientSession) {
    SimDatabase database;
    const int16_t client = LoginAs(database, "monitor");
    database.ExecuteBatch(client, "SELECT @@SPID");
    // Spaces inside the parentheses are accepted.
    const StatementResult result = RunOne(database, LoginAs(database, "sa"),
                                          "DBCC INPUTBUFFER( " + std::to_string(client) + " )");
    ASSERT_TRUE(result.resultSet);
    EXPECT_EQ(TextCell(*result.resultSet, 0, "EventInfo"), "SELECT @@SPID");
}

TEST(InputBuffer, UnknownSpidFailsAsOnTheServer) {
    SimDatabase database;
    const StatementResult result =
        RunOne(database, LoginAs(database, "sa"), "dbcc inputbuffer(999)");
    EXPECT_TRUE(result.failed);
    ASSERT_NE(FirstError(result), nullptr);
    EXPECT_EQ(FirstError(result)->number, 7940);
    EXPECT_EQ(FirstError(result)->severity, 16);
    // An unknown spid yields error 7940 at severity 16 and no result set.
    EXPECT_FALSE(result.resultSet);
}

// Each test starts with a head process on APPSRV01 blocking a second added process, and an sa
// session as the admin. The session end handler is installed last and records each spid it is
// called with.
class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
        head_ = AddProcess(database_, R"({"hostname":"APPSRV01"})");
        victim_ = AddProcess(database_, "{}");
        ExpectOk(database_, "block " + std::to_string(victim_) + " " + std::to_string(head_));
        admin_ = LoginAs(database_, "sa");
        database_.SetSessionEndHandler([this](int16_t spid, uint64_t) { ended_.push_back(spid); });
    }

    SimDatabase database_;
    int16_t head_ = 0;
    int16_t victim_ = 0;
    int16_t admin_ = 0;
    std::vector<int16_t> ended_;
};

TEST_F(KillTest, EndsTheProcessAndReleasesItsVictims) {
    const StatementResult result = RunOne(database_, admin_, "KILL " + std::to_string(head_));

    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(test::FindProcess(database_, head_).is_null());
    const nlohmann::json victim = test::FindProcess(database_, victim_);
    // A released victim shows no blocker, waittype 0 and status runnable.
    EXPECT_EQ(victim["blocked"], 0);
    EXPECT_EQ(victim["waittype"], 0);
    EXPECT_EQ(victim["status"], "runnable");
    const StatementResult blocking =
        RunOne(database_, admin_, test::TemplateText("GetProcessBlocking"));
    EXPECT_TRUE(blocking.resultSet->rows.empty());
    EXPECT_TRUE(ended_.empty());  // not a client session
    // The "kill" counter of "stats" counts this one KILL.
    EXPECT_EQ(test::Stat(database_, "kill"), 1);
}

TEST_F(KillTest, ErrorsAsSqlServerWordsThem) {
    const int16_t monitor = LoginAs(database_, "monitor");
    struct Case {
        int16_t spid;
        std::string statement;
        int32_t number;
        uint8_t severity;
        std::string text;
    };
    // Each case pairs the session issuing KILL with the expected error number, severity and text.
    // Spid 999 does not exist, a session cannot kill itself, and spid 5 is not a user process.
    // monitor lacks the permission and gets severity 14.
    const Case cases[] = {
        {admin_, "KILL 999", 6106, 16, "Process ID 999 is not an active process ID."},
        {admin_, "kill " + std::to_string(admin_), 6104, 16,
         "Cannot use KILL to kill your own process."},
        {admin_, "KILL 5", 6107, 16, "Only user processes can be killed."},
        {monitor, "KILL " + std::to_string(head_), 6102, 14,
         "User does not have permission to use the KILL statement."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const StatementResult result = RunOne(database_, c.spid, c.statement);
        EXPECT_TRUE(result.failed);
        ASSERT_NE(FirstError(result), nullptr);
        EXPECT_EQ(FirstError(result)->number, c.number);
        EXPECT_EQ(FirstError(result)->severity, c.severity);
        EXPECT_EQ(FirstError(result)->text, c.text);
    }
    // None of the refused KILLs removed the head process.
    EXPECT_FALSE(test::FindProcess(database_, head_).is_null());
}

TEST_F(KillTest, KillingAClientSessionAsksTheProtocolLayerToCloseIt) {
    const int16_t client = LoginAs(database_, "monitor");
    RunOne(database_, admin_, "KILL " + std::to_string(client));
    // Killing a client session fires the session end handler with its spid.
    EXPECT_EQ(ended_, std::vector<int16_t>{client});
    // The killed session is gone, so a second KILL fails with 6106.
    const StatementResult again = RunOne(database_, admin_, "KILL " + std::to_string(client));
    ASSERT_NE(FirstError(again), nullptr);
    EXPECT_EQ(FirstError(again)->number, 6106);
}

TEST(Batches, ClientDriverStatementsAreAnsweredQuietly) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    // Each batch must produce at least one statement result, none failing and none with a result
    // set. "COMMIT" follows "BEGIN TRANSACTION" in the same session; alone it fails with 3902, as
    // a later test shows.
    const char* const quiet[] = {
        "set textsize 2147483647\nset quoted_identifier on\nset arithabort off\n"
        "set ansi_nulls on\nset language us_english\nset dateformat mdy\n"
        "set transaction isolation level read committed",
        "SET NOCOUNT ON; SET XACT_ABORT OFF;",
        "IF @@TRANCOUNT > 0 COMMIT TRAN",
        "IF @@TRANCOUNT > 0\n  ROLLBACK",
        "BEGIN TRANSACTION",
        "COMMIT",
        "USE Sales",
        "-- nothing but a comment",
    };
    for (const char* sql : quiet) {
        SCOPED_TRACE(sql);
        const BatchReply reply = database.ExecuteBatch(spid, sql);
        ASSERT_FALSE(reply.statements.empty());
        for (const StatementResult& result : reply.statements) {
            EXPECT_FALSE(result.failed);
            EXPECT_FALSE(result.resultSet);
        }
    }
}

TEST(Batches, SimpleSelectsAndSplitBatchesAnswerEachStatement) {
    SimDatabase database;
    ExpectOk(database, "clock freeze 2024-05-10 12:00:00.000");
    const int16_t spid = LoginAs(database, "sa");

    // The SELECTs are separated only by a newline, yet they yield two statement results, so the
    // batch is split there as well as at semicolons.
    const BatchReply reply = database.ExecuteBatch(
        spid, "SET NOCOUNT ON;\nselect @@spid as me, 'it''s', N'ü', 42\nSELECT getdate() AS now");

    ASSERT_EQ(reply.statements.size(), 2u);
    const ResultSet& first = *reply.statements[0].resultSet;
    EXPECT_EQ(IntCell(first, 0, "me"), spid);
    // The doubled quote in 'it''s' comes back as a single quote, and N'ü' comes back as a plain
    // string.
    EXPECT_EQ(first.rows[0][1], Value(std::string("it's")));
    EXPECT_EQ(first.rows[0][2], Value(std::string("ü")));
    EXPECT_EQ(first.rows[0][3], Value(int64_t{42}));
    // getdate() returns the frozen clock, converted to the server datetime form.
    EXPECT_EQ(std::get<SqlDateTime>(test::Cell(*reply.statements[1].resultSet, 0, "now")),
              ToSqlDateTime(*ParseSimTime("2024-05-10 12:00:00.000")));
}

TEST(Batches, ErrorsOfTheServerAndOfUnsupportedStatements) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    struct Case {
        std::string sql;
        int32_t number;
        std::string text;
    };
    // An unsupported statement fails with 50000 and quotes the statement. The 300-character select
    // is cut to 200 characters in the message: "select " is 7, plus 193 ones.
    const Case cases[] = {
        {"SELECT name FROM sys.tables", 50000,
         "quenvar-simserver does not support the statement: SELECT name FROM sys.tables"},
        {"COMMIT TRAN", 3902,
         "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
        {"USE NoSuchDb", 911,
         "Database 'NoSuchDb' does not exist. Make sure that the name is entered correctly."},
        {"select " + std::string(300, '1'), 50000,
         "quenvar-simserver does not support the statement: select " + std::string(193, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.substr(0, 40));
        const StatementResult result = RunOne(database, spid, c.sql);
        EXPECT_TRUE(result.failed);
        ASSERT_NE(FirstError(result), nullptr);
        EXPECT_EQ(FirstError(result)->number, c.number);
        EXPECT_EQ(FirstError(result)->text, c.text);
    }
}

TEST(Batches, StatementShapesTheSimulatorKnowsAndOnesItRefuses) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    const int16_t other = AddProcess(database, "{}");
    const std::string id = std::to_string(other);
    // Each statement is paired with whether it is supported; an unsupported one must fail with
    // 50000. Comments before or after a statement are accepted, but a second inputbuffer argument,
    // a variable spid, WITH STATUSONLY or a column alias without AS is not.
    const std::pair<std::string, bool> cases[] = {
        {"DBCC INPUTBUFFER ( " + id + " ) WITH NO_INFOMSGS", true},
        {"dbcc inputbuffer(" + id + ")  -- last statement", true},
        {"dbcc inputbuffer(" + id + ", 1)", false},
        {"dbcc inputbuffer(@spid)", false},
        {"/* end it */ KILL " + id, true},
        {"KILL " + id + " WITH STATUSONLY", false},
        {"begin tran t1", true},
        {"commit transaction t1", true},
        {"BEGIN TRAN\nROLLBACK WORK", true},
        {"select getdate ( ) as [now], system_user as 'who', -7 \"n\"", false},
        {"select getdate ( ) as [now], system_user as 'who', -7 as \"n\"", true},
        {"SELECT SERVERPROPERTY(N'Edition'), IS_SRVROLEMEMBER('public'), DB_NAME()", true},
        {"EXEC sp_executesql N'SELECT ''x'' AS y'", true},
        {"SELECT * FROM master.dbo.sysprocesses", false},
        {"select 1 from t", false},
        {"update dbo.Orders set x = 1", false},
        {"EXEC master..xp_cmdshell 'dir'", false},
    };
    for (const auto& [sql, supported] : cases) {
        SCOPED_TRACE(sql);
        const BatchReply reply = database.ExecuteBatch(spid, sql);
        ASSERT_FALSE(reply.statements.empty());
        // Only the last statement is checked, because batches such as "BEGIN TRAN\nROLLBACK WORK"
        // yield more than one.
        const SqlMessage* error = FirstError(reply.statements.back());
        EXPECT_EQ(error == nullptr, supported) << (error ? error->text : "");
        if (!supported && error != nullptr) {
            EXPECT_EQ(error->number, 50000);
        }
    }
}

TEST(Batches, AnErrorEndsOnlyItsOwnStatement) {
    SimDatabase database;
    const int16_t spid = LoginAs(database, "sa");
    // The failing first statement does not stop the second, which still returns its row.
    const BatchReply reply = database.ExecuteBatch(spid, "SELECT nonsense FROM x; SELECT 1 AS one");
    ASSERT_EQ(reply.statements.size(), 2u);
    EXPECT_TRUE(reply.statements[0].failed);
    EXPECT_EQ(IntCell(*reply.statements[1].resultSet, 0, "one"), 1);
}

TEST(Rpc, ExecuteSqlRunsItsStatementWithTheParameterValues) {
    SimDatabase database;
    const int16_t process = AddProcess(database, R"({"inputbuffer":"exec dbo.usp_Report"})");
    const int16_t spid = LoginAs(database, "sa");

    const BatchReply reply =
        database.ExecuteRpc(spid, "sp_executesql",
                            {{"@stmt", std::string("SELECT @P1 AS n, @P2 AS t"), false},
                             {"@params", std::string("@P1 int, @P2 nvarchar(10)"), false},
                             {"@P1", int64_t{7}, false},
                             {"@P2", std::string("o'k"), false}});
    ASSERT_EQ(reply.statements.size(), 1u);
    const ResultSet& set = *reply.statements[0].resultSet;
    EXPECT_EQ(IntCell(set, 0, "n"), 7);
    // The string parameter comes back with its quote intact.
    EXPECT_EQ(TextCell(set, 0, "t"), "o'k");

    // Parameters without names are taken by position as the statement, the parameter declarations
    // and then the values.
    const BatchReply buffer =
        database.ExecuteRpc(spid, "sp_executesql",
                            {{"", std::string("dbcc inputbuffer(@spid)"), false},
                             {"", std::string("@spid smallint"), false},
                             {"", int64_t{process}, false}});
    ASSERT_EQ(buffer.statements.size(), 1u);
    EXPECT_EQ(TextCell(*buffer.statements[0].resultSet, 0, "EventInfo"), "exec dbo.usp_Report");
    // Both RPCs count under "rpcs", but only the second ran dbcc inputbuffer.
    EXPECT_EQ(test::Stat(database, "rpcs"), 2);
    EXPECT_EQ(test::Stat(database, "inputbuffer"), 1);
}

TEST(Rpc, UnknownProcedureIsReportedAsUnsupported) {
    SimDatabase database;
    // An unknown procedure yields one statement result carrying error 50000.
    const BatchReply reply = database.ExecuteRpc(LoginAs(database, "sa"), "sp_cursoropen", {});
    ASSERT_EQ(reply.statements.size(), 1u);
    ASSERT_NE(FirstError(reply.statements[0]), nullptr);
    EXPECT_EQ(FirstError(reply.statements[0])->number, 50000);
}

TEST(Sessions, LoginChecksNamePasswordAndDatabase) {
    SimDatabase database;
    struct Case {
        LoginRequest request;
        int32_t error;  // 0: accepted
    };
    // User names match regardless of case, passwords do not. A wrong password and an unknown user
    // both give 18456, and an unknown database gives 4060.
    const Case cases[] = {
        {{"sa", "demo", "H", "app", "", 1}, 0},
        {{"SA", "demo", "H", "app", "Sales", 1}, 0},
        {{"sa", "DEMO", "H", "app", "", 1}, 18456},
        {{"nobody", "demo", "H", "app", "", 1}, 18456},
        {{"monitor", "demo", "H", "app", "NoSuchDb", 1}, 4060},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.userName + "/" + c.request.password);
        const auto result = database.Login(c.request);
        if (c.error == 0) {
            EXPECT_TRUE(std::holds_alternative<int16_t>(result));
        } else {
            ASSERT_TRUE(std::holds_alternative<SqlMessage>(result));
            EXPECT_EQ(std::get<SqlMessage>(result).number, c.error);
        }
    }
    const auto refused = database.Login({"sa", "DEMO", "H", "app", "", 1});
    // The refusal text names the user as it was typed in the request.
    EXPECT_EQ(std::get<SqlMessage>(refused).text, "Login failed for user 'sa'.");
}

TEST(Sessions, ASessionIsAProcessFromLoginToLogout) {
    SimDatabase database;
    ExpectOk(database, "clock freeze 2024-05-10 12:00:00.000");
    const int16_t spid = LoginAs(database, "monitor", "demo", "CLIENTPC");
    // Client sessions get spids from 51 up.
    EXPECT_GE(spid, 51);
    // The 30-second tick moves last_batch of the following batch to 30 seconds after the frozen
    // start, while login_time stays at the start.
    ExpectOk(database, "tick 30");
    database.ExecuteBatch(spid, "SELECT 1");

    const nlohmann::json process = test::FindProcess(database, spid);
    EXPECT_EQ(process["hostname"], "CLIENTPC");
    EXPECT_EQ(process["loginame"], "monitor");
    EXPECT_EQ(process["program_name"], "model tests");
    EXPECT_EQ(process["login_time"], "2024-05-10 12:00:00.000");
    EXPECT_EQ(process["last_batch"], "2024-05-10 12:00:30.000");
    EXPECT_EQ(process["status"], "sleeping");
    EXPECT_EQ(process["session"], true);

    // Logout removes the session's row from the process listing.
    database.Logout(spid);
    EXPECT_TRUE(test::FindProcess(database, spid).is_null());
}

}  // namespace
}  // namespace qsim
