/*
 * Drives the real client classes against the simulator fixture. Each test seeds logins, processes,
 * blocks or faults through the control channel, connects through ApplyConnectionProperties, runs
 * named templates with RunTemplate, and reads rows with ReadSnapshot or the query's field
 * accessors. The simulator's counters, read with Stat, show whether a connection was reused or a
 * new login was made. The last test needs no simulator: a bare listening socket that never answers
 * checks the login time-out.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SimulatorFixture.h"
#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/sqlserver/OdbcError.h"
#include "engine/process/ProcessList.h"
#include "engine/poll/ReadSnapshot.h"
#include "engine/sqlserver/RunTemplate.h"
#include "engine/sqlserver/SqlConnection.h"
#include "engine/sqlserver/SqlQuery.h"

namespace quenvar::test {
namespace {

// The client against the simulator, through the real FreeTDS ODBC driver.
class SqlServerClientTest : public SimulatorFixture {
protected:
    // Does not log in by itself. With a wrong password it returns normally, and the failure only
    // comes from Connect or the first statement.
    void Use(const TConnectionProperties& properties) {
        ApplyConnectionProperties(properties, connection_);
        query_.SetCommandTimeout(properties.ExecutionTimeOut);
    }

    // Runs the named template and reads every row of its result into a fresh list. The default is
    // the plain blocking query; the _IL variant adds the latch filter.
    TProcessList Snapshot(const std::string& templateName = "GetProcessBlocking") {
        RunTemplate(query_, templateName);
        TProcessList list;
        ReadSnapshot(query_, list);
        return list;
    }

    // Returns nullptr when the spid is missing. Tests that dereference the result first assert the
    // whole spid list.
    static const TProcessItem* Find(const TProcessList& list, int spid) {
        for (const TProcessItem& item : list)
            if (item.spid == spid)
                return &item;
        return nullptr;
    }

    // Sorted so that comparisons with an expected list do not depend on the order in which the
    // server returns rows.
    static std::vector<int> Spids(const TProcessList& list) {
        std::vector<int> spids;
        for (const TProcessItem& item : list)
            spids.push_back(item.spid);
        std::sort(spids.begin(), spids.end());
        return spids;
    }

    int Stat(const std::string& name) {
        // Padding with blanks lets the first and last pair match the same " name=" search. For the
        // reply "logins=3 inputbuffer=1" and the name logins, the match is at 0 and the number
        // starts at 0 + 6 + 2, past the blank and the '=', so stoi reads 3. A missing name fails
        // the expectation and gives -1.
        const std::string stats = " " + Command("stats") + " ";
        size_t at = stats.find(" " + name + "=");
        EXPECT_NE(at, std::string::npos) << stats;
        return at == std::string::npos ? -1 : std::stoi(stats.substr(at + name.size() + 2));
    }

    // The chain 51 <- 52 <- 53 and two idle processes.
    void AddChain() {
        // Spid 51 gets explicit server times with distinct milliseconds, 997 for last_batch and
        // 123 for login_time, so the snapshot test can check that they survive. Spids 52 and 53
        // only say how many seconds ago their last batch was.
        Command(
            R"(process add {"spid":51,"hostname":"app1","program_name":"Billing","loginame":"billing","status":"runnable","cmd":"UPDATE","cpu":120,"physical_io":5000000000,"memusage":7,"kpid":4711,"last_batch":")" +
            ServerTimeAgo(60, 997) + R"(","login_time":")" + ServerTimeAgo(3600, 123) + R"("})");
        Command(
            R"(process add {"spid":52,"hostname":"app2","program_name":"Report","loginame":"reports","last_batch_ago":30})");
        Command(
            R"(process add {"spid":53,"hostname":"app3","program_name":"Report","loginame":"reports","last_batch_ago":10})");
        // Spids 60 and 61 neither block nor are blocked, so the blocking query leaves them out
        // even though 61 is runnable.
        Command(R"(process add {"spid":60,"hostname":"idle1"})");
        Command(R"(process add {"spid":61,"hostname":"idle2","status":"runnable","cmd":"SELECT"})");
        // The blocked spid comes first, then its blocker: 52 waits on 51, and 53 waits on 52.
        Command("block 52 51");
        Command("block 53 52");
    }

    TSqlConnection connection_;
    // Declared after connection_, so the query is built with a reference to a connection that is
    // already constructed.
    TSqlQuery query_{connection_};
};

TEST_F(SqlServerClientTest, SysadminMembershipOfTheLogin) {
    const struct {
        const char* login;
        int expected;
    } cases[] = {{"sa", 1}, {"monitor", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        // The same fixture connection is reconfigured for each login in turn. RunTemplate logs in
        // on demand, as Connected shows afterwards.
        Use(Login(c.login, "demo"));
        RunTemplate(query_, "IsAdminMember");
        ASSERT_EQ(query_.RecordCount(), 1);
        EXPECT_EQ(query_.Fields(0).AsInteger(), c.expected);
        EXPECT_TRUE(connection_.Connected());
    }
}

TEST_F(SqlServerClientTest, WrongPasswordGivesTheServersLoginFailedMessage) {
    Use(Login("sa", "wrong"));
    try {
        connection_.Connect();
        FAIL() << "login should fail";
    } catch (const OdbcError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Login failed for user 'sa'"), std::string::npos) << message;
        // The message carries the server's text without the driver's bracketed prefix.
        EXPECT_EQ(message.find("[FreeTDS]"), std::string::npos) << message;
        EXPECT_EQ(e.NativeError(), 18456);
    }
    EXPECT_FALSE(connection_.Connected());
}

TEST_F(SqlServerClientTest, PasswordWithSemicolonAndBraceLogsIn) {
    // Semicolons and braces are connection-string syntax, and this password must still reach the
    // server unchanged.
    Command("login add quirky p;w}d{x sysadmin");
    Use(Login("quirky", "p;w}d{x"));
    RunTemplate(query_, "IsAdminMember");
    EXPECT_EQ(query_.Fields(0).AsInteger(), 1);
    // And a value that tries to inject another key stays a password.
    Use(Login("quirky", "p;w}d{x;UID=sa"));
    EXPECT_THROW(connection_.Connect(), OdbcError);
}

TEST_F(SqlServerClientTest, BlockingChainReadsExactlyItsThreeRows) {
    AddChain();
    Use(Login("sa", "demo"));
    // before is cut to whole seconds because ct carries no milliseconds. The 1e-9 below absorbs
    // floating-point error in the date value.
    const TDateTime before = StripMilliseconds(ServerNow());
    TProcessList list = Snapshot();
    const TDateTime after = ServerNow();

    ASSERT_EQ(Spids(list), (std::vector<int>{51, 52, 53}));
    const TProcessItem& head = *Find(list, 51);
    const TProcessItem& middle = *Find(list, 52);
    const TProcessItem& tail = *Find(list, 53);
    EXPECT_EQ(head.blocked, 0);
    EXPECT_EQ(head.blockname, "");
    EXPECT_EQ(middle.blocked, 51);
    EXPECT_EQ(middle.blockname, "app1 (51)");
    EXPECT_EQ(tail.blocked, 52);
    EXPECT_EQ(tail.blockname, "app2 (52)");

    // dt follows the seconds since last_batch, which were seeded as 60 and 30 seconds ago; 2
    // seconds of slack allow for a slow run.
    EXPECT_NEAR(head.dt, 60, 2);
    EXPECT_NEAR(middle.dt, 30, 2);
    EXPECT_EQ(DecodeDateTime(head.last_batch).millisecond, 997) << "last_batch keeps its ms";
    EXPECT_EQ(DecodeDateTime(head.login_time).millisecond, 123);
    for (const TProcessItem& item : list) {
        EXPECT_EQ(DecodeDateTime(item.ct).millisecond, 0) << "ct loses its ms";
        EXPECT_GE(item.ct, before - 1e-9);
        EXPECT_LE(item.ct, after);
        EXPECT_EQ(item.ct, list.Items(0).ct) << "one ct for the whole result";
        EXPECT_EQ(item.dbname, "master");
        EXPECT_EQ(item.sqlcommand, "") << "the live query has no sqlcommand column";
        EXPECT_EQ(item.firstseen, 0);
    }
    EXPECT_EQ(head.hostname, "app1");
    EXPECT_EQ(head.program_name, "Billing");
    EXPECT_EQ(head.loginame, "billing");
    EXPECT_EQ(head.status, "runnable");
    EXPECT_EQ(head.cmd, "UPDATE");
    EXPECT_EQ(head.kpid, 4711);
    EXPECT_EQ(head.cpu, 120);
    EXPECT_EQ(head.memusage, 7);
    EXPECT_EQ(head.physical_io, 5000000000LL) << "bigint past 2^31 reads whole";
    // Spid 52 was added without a status, yet being blocked it reads as suspended.
    EXPECT_EQ(middle.status, "suspended");
}

// The short texts are read as the history stores them, so the live grid and the history agree.
TEST_F(SqlServerClientTest, ShortTextsAreReadCutAndTrimmedAsStored) {
    // A tab before app1 and two blanks before Billing must be gone after reading.
    Command(R"(process add {"spid":51,"hostname":"\tapp1","program_name":"  Billing"})");
    Command(R"(process add {"spid":52,"hostname":"app2"})");
    Command("block 52 51");
    Use(Login("sa", "demo"));
    TProcessList list = Snapshot();
    const TProcessItem* head = Find(list, 51);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->hostname, "app1");
    EXPECT_EQ(head->program_name, "Billing");
}

TEST_F(SqlServerClientTest, IgnoreLatchVariantDropsTheLatchWaiter) {
    AddChain();
    // Waittype 1056 is not below the 1024 of the latch filter. So the _IL template drops spid 54,
    // while the plain one lists it as blocked by 51.
    Command(R"(process add {"spid":54,"hostname":"app4","waittype":1056})");
    Command("process set 54 {\"blocked\":51}");
    Use(Login("sa", "demo"));
    EXPECT_EQ(Spids(Snapshot("GetProcessBlocking")), (std::vector<int>{51, 52, 53, 54}));
    EXPECT_EQ(Spids(Snapshot("GetProcessBlocking_IL")), (std::vector<int>{51, 52, 53}));
}

TEST_F(SqlServerClientTest, NonAsciiHostNameRoundTrips) {
    // Multi-byte UTF-8 must survive the driver, both in the names and in the blockname built from
    // the blocker's hostname.
    Command(R"(process add {"spid":51,"hostname":"Zürich","program_name":"Übersicht ✓"})");
    Command(R"(process add {"spid":52,"hostname":"Genève"})");
    Command("block 52 51");
    Use(Login("sa", "demo"));
    TProcessList list = Snapshot();
    ASSERT_EQ(Spids(list), (std::vector<int>{51, 52}));
    EXPECT_EQ(Find(list, 51)->hostname, "Zürich");
    EXPECT_EQ(Find(list, 51)->program_name, "Übersicht ✓");
    EXPECT_EQ(Find(list, 52)->blockname, "Zürich (51)");
}

// The server's EventInfo column is nvarchar(4000): a longer statement comes back as its first 4000
// characters, read whole across the driver's buffer size.
TEST_F(SqlServerClientTest, LongInputBufferComesBackWhole) {
    // Grows past 6000 bytes, so the result must be cut to the server's 4000-character column.
    std::string statement = "update Orders set Note = 'ä' where Id in (";
    for (int i = 0; statement.size() < 6000; ++i)
        statement += std::to_string(i) + ", ";
    statement += "0)";
    nlohmann::json process = {{"spid", 53}, {"inputbuffer", statement}};
    Command("process add " + process.dump());
    Use(Login("sa", "demo"));
    RunTemplate(query_, "dbcc inputbuffer(53)");  // no such template: runs as it stands
    ASSERT_EQ(query_.RecordCount(), 1);
    const std::string first4000 = statement.substr(0, 4001);  // "ä" is two bytes, the rest one
    EXPECT_EQ(query_.Fields(2).AsString(), first4000);
    // The simulator counted exactly one inputbuffer request for the whole read.
    EXPECT_EQ(Stat("inputbuffer"), 1);
}

TEST_F(SqlServerClientTest, KillEndsTheProcessAndReleasesItsVictims) {
    AddChain();
    Use(Login("sa", "demo"));
    // Killing the head of the chain frees 52, while 53 stays blocked by 52.
    query_.SetSQLText("KILL 51");
    query_.Execute();
    TProcessList list = Snapshot();
    EXPECT_EQ(Spids(list), (std::vector<int>{52, 53}));
    EXPECT_EQ(Find(list, 52)->blocked, 0);
    EXPECT_EQ(Find(list, 53)->blocked, 52);
    // The simulator's own process list must no longer hold 51, not only the query result.
    for (const auto& row : nlohmann::json::parse(Command("processes")))
        EXPECT_NE(row.value("spid", 0), 51);
}

TEST_F(SqlServerClientTest, TimeoutCancelsTheStatementAndTheConnectionGoesOn) {
    Use(Login("sa", "demo"));
    RunTemplate(query_, "IsAdminMember");
    // The count is taken after a first statement, so it already includes this connection's login.
    const int logins = Stat("logins");
    query_.SetCommandTimeout(1);
    // The injected delay makes GetDateTime outlast the one-second command time-out.
    Command("fault delay 1 3000");
    try {
        RunTemplate(query_, "GetDateTime");
        FAIL() << "the statement should time out";
    } catch (const OdbcError& e) {
        EXPECT_TRUE(e.IsTimeout()) << e.SqlState() << " " << e.what();
    }
    // After the time-out the query is closed, yet the same connection serves the next statement,
    // as the unchanged login count shows.
    EXPECT_FALSE(query_.Active());
    query_.SetCommandTimeout(60);
    RunTemplate(query_, "GetDateTime");
    EXPECT_GT(query_.FieldByName("CT").AsDateTime(), 40000.0);
    EXPECT_EQ(Stat("logins"), logins) << "the same connection was used again";
}

TEST_F(SqlServerClientTest, DroppedLinkIsReportedThenReconnected) {
    Use(Login("sa", "demo"));
    RunTemplate(query_, "IsAdminMember");
    const int logins = Stat("logins");
    Command("fault drop");
    try {
        RunTemplate(query_, "IsAdminMember");
        FAIL() << "the dropped link should be reported";
    } catch (const OdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("The connection to the server was lost"),
                  std::string::npos)
            << e.what();
        EXPECT_TRUE(e.IsConnectionLost()) << e.SqlState() << " " << e.what();
    }
    // The client marks itself disconnected. The next RunTemplate logs in again, which raises the
    // login count by exactly one.
    EXPECT_FALSE(connection_.Connected());
    RunTemplate(query_, "IsAdminMember");
    EXPECT_EQ(query_.Fields(0).AsInteger(), 1);
    EXPECT_EQ(Stat("logins"), logins + 1);
}

TEST_F(SqlServerClientTest, ServerErrorsCarryTheServersText) {
    Use(Login("sa", "demo"));
    // what() must be exactly the server error's text, the native number must come through, and the
    // error must not be taken for a lost connection.
    Command("fault error 1 1205 Transaction was deadlocked and has been chosen as the victim.");
    try {
        RunTemplate(query_, "GetProcessBlocking");
        FAIL() << "the statement should fail";
    } catch (const OdbcError& e) {
        EXPECT_STREQ(e.what(), "Transaction was deadlocked and has been chosen as the victim.");
        EXPECT_EQ(e.NativeError(), 1205);
        EXPECT_FALSE(e.IsConnectionLost());
    }
    // A statement error leaves the connection usable for the next snapshot.
    EXPECT_TRUE(connection_.Connected());
    EXPECT_NO_THROW(Snapshot());
}

TEST_F(SqlServerClientTest, FieldsByNameAndPosition) {
    AddChain();
    Use(Login("sa", "demo"));
    RunTemplate(query_, "GetProcessBlocking");
    // Field names match in any case: SPID, Spid and spid all find the fifth column, index 4.
    EXPECT_TRUE(query_.HasField("SPID"));
    EXPECT_FALSE(query_.HasField("sqlcommand"));
    EXPECT_EQ(query_.FieldName(4), "spid");
    EXPECT_EQ(query_.FieldByName("Spid").AsInteger(), query_.Fields(4).AsInteger());
    EXPECT_THROW(query_.FieldByName("nope"), OdbcError);
    EXPECT_THROW(query_.Fields(99), OdbcError);
    int rows = 0;
    // Walking from First to Eof visits RecordCount rows and leaves the cursor past the end, where
    // every field reads NULL.
    for (query_.First(); !query_.Eof(); query_.Next())
        ++rows;
    EXPECT_EQ(rows, query_.RecordCount());
    EXPECT_TRUE(query_.FieldByName("spid").IsNull()) << "past the end reads as NULL";
    // A statement without a result set cannot be opened.
    query_.SetSQLText("KILL 60");
    EXPECT_THROW(query_.Open(), OdbcError);
}

// A server that accepts the connection and never answers must not hang the connect: the login
// time-out ends it.
TEST(SqlServerClientLoginTimeout, SilentServerFailsTheConnect) {
    // A listening socket that is never accepted from. The connect completes at the TCP level, but
    // no login reply ever comes.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the system pick a free port, and getsockname then reads it back for
    // the server name.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TConnectionProperties properties;
    properties.ServerName = "127.0.0.1," + std::to_string(ntohs(address.sin_port));
    properties.AuthenticationMode = 1;
    properties.LoginName = "sa";
    properties.Password = "demo";
    // One second keeps the test quick and fixes the number quoted in the expected message.
    properties.ConectionTimeOut = 1;
    TSqlConnection connection;
    ApplyConnectionProperties(properties, connection);
    try {
        connection.Connect();
        ADD_FAILURE() << "a silent server cannot log anyone in";
    } catch (const OdbcError& e) {
        EXPECT_TRUE(e.IsTimeout()) << e.SqlState() << " " << e.what();
        EXPECT_STREQ(e.what(), "The server did not answer the login within 1 second.");
    }
    EXPECT_FALSE(connection.Connected());
    close(listener);
}

}  // namespace
}  // namespace quenvar::test
