// Real client programs against the simulator: tsql (FreeTDS) and isql (unixODBC with the FreeTDS
// ODBC driver), as Quenvar's own connections will see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "SimServerFixture.h"

namespace qsim::test {
namespace {

// Runs the external `tsql` and `isql` programs against the fixture's server and inspects what they
// print.
class SimServerClientsTest : public SimServerFixture {
protected:
    // `tsql` reads its commands from stdin. The appended `exit` ends the session, so `RunProcess`
    // can return. "demo" is the password the server accepts, as the wrong-password test shows.
    ProcessResult Tsql(const std::string& script, const std::string& password = "demo") {
        return RunProcess(
            {"tsql", "-H", "127.0.0.1", "-p", std::to_string(port_), "-U", "sa", "-P", password},
            script + "\nexit\n");
    }

    // `extra` is appended after `Timeout`, which lets callers add keys such as `DumpFile` or
    // `Encryption`.
    std::string ConnectionString(const std::string& extra = "") const {
        return "Driver=FreeTDS;Server=127.0.0.1," + std::to_string(port_) +
               ";UID=sa;PWD=demo;TDS_Version=7.4;ClientCharset=UTF-8;Timeout=30" + extra;
    }

    // isql prepares each line (sp_prepexec, then sp_unprepare).
    ProcessResult Isql(const std::string& statement, const std::string& extra = "") {
        // In batch mode `isql` treats each line as a statement, so newlines in a multi-line
        // template are turned into spaces to send it as one statement.
        std::string oneLine = statement;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        // `-k` passes the whole connection string and `-b` selects batch mode. `-d|` makes `|` the
        // column delimiter, which is why the test looks for "|APPSRV01 (51)|".
        return RunProcess({"isql", "-k", ConnectionString(extra), "-b", "-v", "-d|"},
                          oneLine + "\n");
    }

    // The rows isql printed: in batch mode every non-empty line of its stdout but messages.
    static int RowLines(const std::string& output) {
        int rows = 0;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            // Message lines such as "[ISQL]ERROR…" start with "[" and are not counted. For
            // example, three data rows plus one message line give 3.
            rows += !line.empty() && !line.starts_with("[");
        }
        return rows;
    }
};

TEST_F(SimServerClientsTest, TsqlRunsTheBlockingQuery) {
    // The chain 51 ← 52 ← 53 yields the three blocking rows the template returns; idle process 60
    // is not among them.
    AddBlockingChain();
    const ProcessResult result = Tsql(Template("GetProcessBlocking") + "\ngo");
    EXPECT_NE(result.output.find("(3 rows affected)"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("APPSRV01 (51)"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("WEB-03 (52)"), std::string::npos) << result.output;
    // `tsql` prints server errors as "Msg …" on stderr, so their absence there means the query ran
    // cleanly.
    EXPECT_EQ(result.errors.find("Msg "), std::string::npos) << result.errors;
}

TEST_F(SimServerClientsTest, IsqlRunsTheBlockingQueryAsAPreparedStatement) {
    AddBlockingChain();
    // Resets the counters so that "blocking=1" afterwards counts only this one execution.
    Control("stats reset");
    const std::string dump = profile_.Path("freetds-dump.txt");
    // `DumpFile` makes the FreeTDS driver write its protocol trace into the private profile
    // directory.
    const ProcessResult result = Isql(Template("GetProcessBlocking"), ";DumpFile=" + dump);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(RowLines(result.output), 3) << result.output;
    EXPECT_NE(result.output.find("|APPSRV01 (51)|"), std::string::npos) << result.output;
    EXPECT_EQ(result.All().find("[ISQL]ERROR"), std::string::npos) << result.All();
    EXPECT_NE(server_.Command("stats").find("blocking=1"), std::string::npos);

    // The driver's protocol trace: two RPC messages went out (sp_prepexec, then sp_unprepare
    // with the handle the first one returned) and no ERROR token came back.
    std::ifstream in(dump);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t rpcMessages = 0;
    // A dump line starting "0000 03 01" begins a packet of type 0x03 (RPC) whose status 0x01 ends
    // the message. `++at` moves past each match so it is not counted twice.
    for (size_t at = 0; (at = trace.find("\n0000 03 01 ", at)) != std::string::npos; ++at) {
        ++rpcMessages;
    }
    EXPECT_EQ(rpcMessages, 2u) << trace;
    // "aa(ERROR)" is how the trace labels an ERROR token; it must not appear.
    EXPECT_EQ(trace.find("aa(ERROR)"), std::string::npos) << trace;
}

TEST_F(SimServerClientsTest, InputBufferIsCutAt4000AndManyRowsArriveWhole) {
    // Appends 11-character chunks until the text reaches at least 4990 characters, well past the
    // 4000-character cut, then closes the quote and adds a comment.
    std::string text = "UPDATE dbo.Orders SET Note = '";
    while (text.size() < 4990) {
        text += "x0123456789";
    }
    text += "' -- end";
    Control(R"(process add {"spid":70,"hostname":"H","inputbuffer":")" + text + R"("})");
    Control(R"(process add {"spid":71,"hostname":"HEAD"})");
    // 999 processes, each blocked by 71, plus 71 itself give the 1000 rows expected below.
    for (int spid = 72; spid < 72 + 999; ++spid) {
        Control("process add {\"spid\":" + std::to_string(spid) + ",\"hostname\":\"H\"}");
        Control("block " + std::to_string(spid) + " 71");
    }
    const ProcessResult result =
        Tsql("dbcc inputbuffer(70)\ngo\n" + Template("GetProcessBlocking") + "\ngo");
    // DBCC INPUTBUFFER shows the first 4000 characters (EventInfo is nvarchar(4000)).
    EXPECT_NE(result.output.find(text.substr(0, 4000)), std::string::npos)
        << result.output.substr(0, 2000);
    // The first 4001 characters must not appear, which pins the cut at exactly 4000.
    EXPECT_EQ(result.output.find(text.substr(0, 4001)), std::string::npos);
    EXPECT_NE(result.output.find("(1000 rows affected)"), std::string::npos)
        << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
}

TEST_F(SimServerClientsTest, WrongPasswordGivesTheLoginFailedMessage) {
    const ProcessResult result = Tsql("select 1\ngo", "wrong");
    EXPECT_NE(result.All().find("Login failed for user 'sa'"), std::string::npos) << result.All();
    // `tsql` exits non-zero when the login fails.
    EXPECT_NE(result.exitCode, 0);
}

TEST_F(SimServerClientsTest, ClientThatRequiresEncryptionGivesUpAndOthersCarryOn) {
    // Demanding encryption makes the driver fail to connect; `isql` reports this and exits
    // non-zero.
    const ProcessResult refused = Isql("SELECT getdate() as ct", ";Encryption=require");
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    EXPECT_NE(refused.All().find("[ISQL]ERROR: Could not SQLDriverConnect"), std::string::npos)
        << refused.All();

    // A plain connection made afterwards still works and prints one row.
    const ProcessResult plain = Isql("SELECT getdate() as ct");
    EXPECT_EQ(plain.exitCode, 0) << plain.All();
    EXPECT_EQ(RowLines(plain.output), 1) << plain.All();
}

}  // namespace
}  // namespace qsim::test
