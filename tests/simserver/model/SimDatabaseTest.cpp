/*
 * Smoke test that the default sa login with password demo succeeds and is reported as a sysadmin
 * by IS_SRVROLEMEMBER, in a single one-row result.
 */
#include "model/SimDatabase.h"

#include <gtest/gtest.h>

namespace qsim {
namespace {

TEST(SimDatabaseSmoke, SaLogsInAndIsSysadmin) {
    SimDatabase database;
    // Login answers with either the new spid or a SqlMessage, so the variant must be checked
    // before std::get.
    const auto login = database.Login({"sa", "demo", "HOST", "app", "", 1});
    ASSERT_TRUE(std::holds_alternative<int16_t>(login));
    const int16_t spid = std::get<int16_t>(login);
    const BatchReply reply = database.ExecuteBatch(spid, "SELECT IS_SRVROLEMEMBER(N'sysadmin')");
    ASSERT_EQ(reply.statements.size(), 1u);
    ASSERT_TRUE(reply.statements[0].resultSet);
    EXPECT_EQ(std::get<int64_t>(reply.statements[0].resultSet->rows.at(0).at(0)), 1);
}

}  // namespace
}  // namespace qsim
