/*
 * Checks the built-in template store. GetTemplate looks up a section by name and fills a line
 * list. SqlTemplateStore::Lines exposes the raw store with its [Name].[BEGIN] markers, and
 * TemplateTextOrLiteral gives the text for a name. The cases pin exact line counts, the first and
 * last lines, and the order of all sections.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sqlserver/SqlTemplateStore.h"

namespace quenvar {
namespace {

struct TemplateCase {
    const char* name;
    bool found;
    size_t lineCount;
    const char* firstLine;
    const char* lastLine;
};

// Line counts and first and last lines pin the section boundaries exactly, so a marker read
// wrongly would shift lines or add them.
const TemplateCase kTemplateCases[] = {
    // Markers compare case-insensitively; GetProcessBlocking_IL's body must not leak in.
    {"getprocessblocking", true, 7,
     "select distinct datediff(ss, a.last_batch, getdate()) as dt, getdate() as ct, b.name as "
     "dbname",
     "  and (a.blocked > 0 or exists (select * from master.dbo.sysprocesses d where d.blocked = "
     "a.spid))"},
    {"NoSuchTemplate", false, 0, nullptr, nullptr},
    // The body keeps its capitalisation.
    {"isadminmember", true, 1, "SELECT IS_SRVROLEMEMBER(N'sysadmin')",
     "SELECT IS_SRVROLEMEMBER(N'sysadmin')"},
    {"GetDateTime", true, 1, "SELECT getdate() as ct", "SELECT getdate() as ct"},
    // The trailing blank line belongs to the section.
    {"CreateTraceInfo", true, 26, "create table traceinfo(", ""},
    {"CreateAlertInfo", true, 7, "create table alertinfo (", "  )"},
};

TEST(SqlTemplateStore, GetTemplateFindsSectionsByName) {
    for (const TemplateCase& c : kTemplateCases) {
        SCOPED_TRACE(c.name);
        // The list starts non-empty to show that GetTemplate replaces its content: a missing name
        // leaves it empty and returns false.
        std::vector<std::string> lines = {"left over from before"};
        EXPECT_EQ(GetTemplate(c.name, lines), c.found);
        ASSERT_EQ(lines.size(), c.lineCount);
        if (c.lineCount == 0)
            continue;
        EXPECT_EQ(lines.front(), c.firstLine);
        EXPECT_EQ(lines.back(), c.lastLine);
    }
}

TEST(SqlTemplateStore, BlockingQueriesDifferOnlyInTheLatchFilter) {
    std::vector<std::string> plain, latch;
    ASSERT_TRUE(GetTemplate("GetProcessBlocking", plain));
    ASSERT_TRUE(GetTemplate("GetProcessBlocking_IL", latch));
    ASSERT_EQ(plain.size(), 7u);
    ASSERT_EQ(latch.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Only the sixth line, the where clause, differs: the _IL body appends the waittype filter
        // to it.
        if (i == 5) {
            EXPECT_EQ(plain[i],
                      "  where a.dbid = b.dbid and datediff(day, a.last_batch, getdate()) < 10");
            EXPECT_EQ(latch[i], plain[i] + " and a.waittype < 1024");
        } else {
            EXPECT_EQ(latch[i], plain[i]);
        }
        if (i > 0) {
            // Lines after the first are indented by two blanks, which must not be trimmed.
            EXPECT_EQ(plain[i].substr(0, 2), "  ") << "leading blanks are kept";
        }
    }
}

TEST(SqlTemplateStore, HoldsEveryTemplateInStoreOrder) {
    const std::vector<std::string> expected = {"IsAdminMember",
                                               "ProductVersion",
                                               "EngineEdition",
                                               "Collation",
                                               "MachineName",
                                               "IsClustered",
                                               "Platform",
                                               "TimeZone",
                                               "SQLServerDirectory",
                                               "DatabaseInfo",
                                               "DataSize",
                                               "LogSize",
                                               "DistributionDB",
                                               "GetLoginName",
                                               "GetDateTime",
                                               "GetProcessBlocking",
                                               "GetProcessBlocking_IL",
                                               "CreateTraceInfo",
                                               "CreateTraceInfoIndex",
                                               "CreateMonitorInfo",
                                               "CreateMonitorInfoIndex",
                                               "CreateReporting",
                                               "CreateAlertInfo"};
    std::vector<std::string> inStore;
    // A marker line looks like "[GetDateTime].[BEGIN]". It must start with '[', end with the
    // suffix, and hold at least one name character in between; the name is the text after '[' up
    // to the suffix.
    const std::string suffix = "].[BEGIN]";
    for (const std::string& line : SqlTemplateStore::Lines())
        if (line.size() > suffix.size() + 1 && line.front() == '[' &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            inStore.push_back(line.substr(1, line.size() - suffix.size() - 1));
    EXPECT_EQ(inStore, expected);
    // Each name found in the store must also be reachable through GetTemplate.
    for (const std::string& name : expected) {
        std::vector<std::string> lines;
        EXPECT_TRUE(GetTemplate(name, lines)) << name;
    }
}

TEST(SqlTemplateStore, ServerFolderDatabaseAndSizeTemplatesAreWritten) {
    const struct {
        const char* name;
        const char* mustContain;
    } cases[] = {
        {"SQLServerDirectory", "xp_regread"},
        {"SQLServerDirectory", "as LogDirectory"},
        {"DatabaseInfo", "sp_executesql"},
        {"DatabaseInfo", "as RecoveryModel"},
        {"DataSize", "268435456"},
        {"DataSize", "as REMARKS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = TemplateTextOrLiteral(c.name);
        // A result equal to the name would mean the name came back as literal text instead of a
        // template body.
        EXPECT_NE(text, c.name);
        EXPECT_NE(text.find(c.mustContain), std::string::npos);
    }
}

}  // namespace
}  // namespace quenvar
