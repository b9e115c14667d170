/*
 * Runs the process-blocking templates against a SimDatabase with a frozen clock and checks the
 * result sets they return. Each test adds processes through control commands, then Query logs in a
 * monitor session and runs a template. Rows hold processes that block or wait, subject to the
 * filters tested here. The tests check blocker names, seconds since the last batch, column order,
 * types and padding, and which rows the latch variant leaves out.
 */
#include <gtest/gtest.h>

#include <set>

#include "SimTestSupport.h"
#include "TemplateFile.h"
#include "model/SimTime.h"

namespace qsim {
namespace {

using test::AddProcess;
using test::ExpectOk;
using test::IntCell;
using test::TextCell;

// Dereferences the parse result without a check, so the text must be a valid time.
SqlDateTime At(const std::string& text) {
    return ToSqlDateTime(*ParseSimTime(text));
}

class BlockingQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A frozen clock makes dt, ct and last-batch ages exact. process clear drops added
        // processes, while client sessions and system processes stay.
        ExpectOk(database_, "clock freeze 2024-05-10 12:00:00.000");
        ExpectOk(database_, "process clear");
    }

    // Runs the monitor's template; the monitor's own session is created on first use, after the
    // test's processes, so that it does not take their spids.
    ResultSet Query(const char* templateName = "GetProcessBlocking") {
        if (spid_ == 0) {
            spid_ = test::LoginAs(database_, "sa");
        }
        const StatementResult result =
            test::RunOne(database_, spid_, test::TemplateText(templateName));
        EXPECT_FALSE(result.failed);
        return result.resultSet.value_or(ResultSet{});
    }

    // A set ignores row order and duplicates, for tests that only care which processes appear.
    static std::set<int64_t> Spids(const ResultSet& set) {
        std::set<int64_t> spids;
        for (std::size_t row = 0; row < set.rows.size(); ++row) {
            spids.insert(IntCell(set, row, "spid"));
        }
        return spids;
    }

    SimDatabase database_;
    // Stays 0 until Query first logs in; later queries reuse the same session.
    int16_t spid_ = 0;
};

TEST_F(BlockingQueryTest, ChainReturnsItsThreeProcessesWithBlockerNamesAndTimes) {
    // 51 blocks 52, which blocks 53; 54 and 55 neither block nor wait, so they are left out.
    AddProcess(database_, R"({"spid":51,"hostname":"APPSRV01","dbname":"Sales","open_tran":1,)"
                          R"("last_batch":"2024-05-10 11:58:00.000"})");
    AddProcess(database_, R"({"spid":52,"hostname":"WEB-03","blocked":51,"status":"suspended",)"
                          R"("last_batch":"2024-05-10 11:59:30.000"})");
    AddProcess(database_, R"({"spid":53,"hostname":"WEB-01","blocked":52,"last_batch_ago":5})");
    AddProcess(database_, R"({"spid":54,"hostname":"IDLE01","last_batch_ago":1})");
    AddProcess(database_, R"({"spid":55,"hostname":"IDLE02","dbname":"HR"})");

    const ResultSet set = Query();

    ASSERT_EQ(set.rows.size(), 3u);
    struct Expected {
        int64_t spid;
        int64_t blocked;
        Value blockname;
        int64_t dt;
        const char* dbname;
    };
    // 51 has no blocker, so blockname is NULL. dt is the age of last_batch at 12:00:00: 120 for
    // 11:58:00, 30 for 11:59:30 and 5 for last_batch_ago 5. Processes without a dbname report
    // master.
    const Expected expected[] = {
        {51, 0, std::monostate{}, 120, "Sales"},
        {52, 51, std::string("APPSRV01 (51)"), 30, "master"},
        {53, 52, std::string("WEB-03 (52)"), 5, "master"},
    };
    for (std::size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(expected[row].spid);
        EXPECT_EQ(IntCell(set, row, "spid"), expected[row].spid);
        EXPECT_EQ(IntCell(set, row, "blocked"), expected[row].blocked);
        EXPECT_EQ(test::Cell(set, row, "blockname"), expected[row].blockname);
        EXPECT_EQ(IntCell(set, row, "dt"), expected[row].dt);
        EXPECT_EQ(TextCell(set, row, "dbname"), expected[row].dbname);
        // ct is the frozen server time in every row.
        EXPECT_EQ(std::get<SqlDateTime>(test::Cell(set, row, "ct")), At("2024-05-10 12:00:00.000"));
    }
}

TEST_F(BlockingQueryTest, ColumnsComeInTheTemplateOrderWithServerTypesAndPadding) {
    // The hostname keeps its trailing blanks in the data; physical_io needs more than 32 bits.
    AddProcess(database_, R"({"spid":51,"hostname":"APPSRV01  ","physical_io":5000000000})");
    AddProcess(database_, R"({"spid":52,"blocked":51,"status":"suspended","cmd":"UPDATE"})");

    const ResultSet set = Query();

    const std::vector<std::pair<std::string, ColumnType>> columns = {
        {"dt", ColumnType::Int},
        {"ct", ColumnType::DateTime},
        {"dbname", ColumnType::NVarChar},
        {"blockname", ColumnType::NVarChar},
        {"spid", ColumnType::SmallInt},
        {"kpid", ColumnType::SmallInt},
        {"blocked", ColumnType::SmallInt},
        {"cpu", ColumnType::Int},
        {"physical_io", ColumnType::BigInt},
        {"memusage", ColumnType::Int},
        {"login_time", ColumnType::DateTime},
        {"last_batch", ColumnType::DateTime},
        {"status", ColumnType::NChar},
        {"hostname", ColumnType::NChar},
        {"cmd", ColumnType::NChar},
        {"nt_domain", ColumnType::NChar},
        {"nt_username", ColumnType::NChar},
        {"loginame", ColumnType::NChar},
        {"program_name", ColumnType::NChar},
    };
    ASSERT_EQ(set.columns.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(set.columns[i].name, columns[i].first);
        EXPECT_EQ(set.columns[i].type, columns[i].second) << columns[i].first;
    }
    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_EQ(IntCell(set, 0, "physical_io"), 5000000000);
    // NChar columns are blank-padded: status to 30 characters (9 + 21), cmd to 16 (6 + 10) and
    // hostname to 128.
    EXPECT_EQ(TextCell(set, 1, "status"), "suspended" + std::string(21, ' '));
    EXPECT_EQ(TextCell(set, 1, "cmd"), "UPDATE" + std::string(10, ' '));
    EXPECT_EQ(TextCell(set, 0, "hostname").size(), 128u);
    // blockname takes the blocker's host name without trailing blanks, then the spid in brackets.
    EXPECT_EQ(TextCell(set, 1, "blockname"), "APPSRV01 (51)");
}

TEST_F(BlockingQueryTest, BlockerNameIsNullWithoutABlockerRowAndBlankForABlankHost) {
    AddProcess(database_, R"({"spid":60,"blocked":99})");   // blocker gone
    AddProcess(database_, R"({"spid":61,"hostname":""})");  // blocker without a host name
    AddProcess(database_, R"({"spid":62,"blocked":61})");

    const ResultSet set = Query();

    // Rows come out by spid here. 60 has a missing blocker and 61 has none, so both are NULL. 62's
    // blocker has a blank host name, hence " (61)" with the leading space.
    ASSERT_EQ(set.rows.size(), 3u);
    EXPECT_EQ(IntCell(set, 0, "spid"), 60);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(test::Cell(set, 0, "blockname")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(test::Cell(set, 1, "blockname")));
    EXPECT_EQ(TextCell(set, 2, "blockname"), " (61)");
}

TEST_F(BlockingQueryTest, ProcessInADatabaseMissingFromSysdatabasesIsDropped) {
    // dbid 99 has no database row, so 51 itself is dropped, yet 52 still finds it for blockname.
    AddProcess(database_, R"({"spid":51,"dbid":99})");
    AddProcess(database_, R"({"spid":52,"blocked":51,"dbname":"Inventory"})");

    const ResultSet set = Query();

    EXPECT_EQ(Spids(set), std::set<int64_t>{52});
    EXPECT_EQ(TextCell(set, 0, "blockname"), " (51)");
}

// Only the head 51 is tested for age. It stays while its last batch lies fewer than 10 midnights
// back, counted by calendar date rather than elapsed time, and a future time counts as no age.
TEST_F(BlockingQueryTest, LastBatchAgeCountsMidnightsOfTheServerClock) {
    struct Case {
        const char* now;
        const char* lastBatch;
        bool kept;
    };
    const Case cases[] = {
        {"2024-05-10 23:30:00.000", "2024-05-01 00:30:00.000", true},   // 9 days 23 hours
        {"2024-05-10 12:00:00.000", "2024-04-30 12:00:00.000", false},  // 10 days
        {"2024-05-10 00:00:01.000", "2024-04-30 23:59:59.000", false},  // 9 days, 10 midnights
        {"2024-05-10 12:00:00.000", "2024-05-01 00:00:00.000", true},   // 9 midnights
        {"2024-05-10 12:00:00.000", "2024-05-12 08:00:00.000", true},   // in the future
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " / " + c.lastBatch);
        ExpectOk(database_, "process clear");
        ExpectOk(database_, std::string("clock freeze ") + c.now);
        AddProcess(database_, std::string(R"({"spid":51,"last_batch":")") + c.lastBatch + R"("})");
        AddProcess(database_, R"({"spid":52,"blocked":51})");
        EXPECT_EQ(Spids(Query()).count(51), c.kept ? 1u : 0u);
    }
}

TEST_F(BlockingQueryTest, DtCountsSecondBoundariesOfTheDatetimeValues) {
    struct Case {
        const char* lastBatch;
        int64_t dt;
    };
    // dt counts the whole-second boundaries between last_batch and 12:00:00 after rounding to
    // datetime precision. For example, 11:59:58.100 crosses 11:59:59 and 12:00:00, giving 2, and a
    // later time gives a negative count.
    const Case cases[] = {
        {"2024-05-10 11:59:59.999", 0},  // rounds up to 12:00:00.000 as a datetime
        {"2024-05-10 11:59:59.990", 1}, {"2024-05-10 11:59:58.100", 2},
        {"2024-05-10 12:00:00.000", 0}, {"2024-05-10 12:00:05.000", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastBatch);
        ExpectOk(database_, "process clear");
        AddProcess(database_, R"({"spid":51})");
        AddProcess(database_, std::string(R"({"spid":52,"blocked":51,"last_batch":")") +
                                  c.lastBatch + R"("})");
        const ResultSet set = Query();
        ASSERT_EQ(set.rows.size(), 2u);
        EXPECT_EQ(IntCell(set, 1, "dt"), c.dt);
    }
}

TEST_F(BlockingQueryTest, DtBeyondTheIntRangeFailsAsOnTheServerInsteadOfWrapping) {
    AddProcess(database_, R"({"spid":51,"last_batch":"2100-01-01 00:00:00.000"})");
    AddProcess(database_, R"({"spid":52,"blocked":51})");
    // Query is not used because it expects success; a fresh login runs the template directly.
    const StatementResult result = test::RunOne(database_, test::LoginAs(database_, "sa"),
                                                test::TemplateText("GetProcessBlocking"));
    // About 2.4 billion seconds lie between 2024 and 2100, past the int range, so the statement
    // fails with error 535.
    EXPECT_TRUE(result.failed);
    ASSERT_NE(test::FirstError(result), nullptr);
    EXPECT_EQ(test::FirstError(result)->number, 535);
}

// The _IL template leaves out processes with the wait types 1024 to 1058 used here, while 1023 and
// 5 count as ordinary waits. So 71 goes although it heads 72, and 72 stays though its head is
// gone.
TEST_F(BlockingQueryTest, LatchVariantDropsLatchWaitersButKeepsTheirBlockers) {
    AddProcess(database_, R"({"spid":51})");
    AddProcess(database_, R"({"spid":52,"blocked":51,"waittype":1058})");  // 0x0422
    AddProcess(database_, R"({"spid":53,"blocked":51,"waittype":5})");
    AddProcess(database_, R"({"spid":61})");
    AddProcess(database_, R"({"spid":62,"blocked":61,"waittype":1040})");  // 0x0410
    AddProcess(database_, R"({"spid":71,"waittype":1024})");               // a latch-waiting head
    AddProcess(database_, R"({"spid":72,"blocked":71,"waittype":1023})");

    // The plain template keeps every process that blocks or waits, latch waiters included.
    EXPECT_EQ(Spids(Query("GetProcessBlocking")), (std::set<int64_t>{51, 52, 53, 61, 62, 71, 72}));
    // The victim test of the query looks at every process, latch waiters included: 61 still
    // counts as blocking although its only victim is left out.
    EXPECT_EQ(Spids(Query("GetProcessBlocking_IL")), (std::set<int64_t>{51, 53, 61, 72}));
}

TEST_F(BlockingQueryTest, ClientSessionsAppearWithTheirLoginAndProgram) {
    // The victim is a real client session; row 0 below is this session.
    const int16_t victim = test::LoginAs(database_, "monitor", "demo", "CLIENTPC");
    const int16_t head = AddProcess(database_, R"({"hostname":"APPSRV02"})");
    // block makes a logged-in session wait on an added process.
    ExpectOk(database_, "block " + std::to_string(victim) + " " + std::to_string(head));

    const ResultSet set = Query();

    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_EQ(IntCell(set, 0, "spid"), victim);
    // loginame and program_name come from the login, padded after the name.
    EXPECT_EQ(TextCell(set, 0, "loginame").substr(0, 8), "monitor ");
    EXPECT_EQ(TextCell(set, 0, "program_name").substr(0, 12), "model tests ");
    EXPECT_EQ(TextCell(set, 0, "status").substr(0, 10), "suspended ");

    // The waiting session still answers, and goes on waiting.
    test::RunOne(database_, victim, "SELECT 1");
    // Running a statement does not clear the suspended status set by block.
    EXPECT_EQ(TextCell(Query(), 0, "status").substr(0, 10), "suspended ");
}

}  // namespace
}  // namespace qsim
