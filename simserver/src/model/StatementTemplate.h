#pragma once

#include <optional>
#include <string>

namespace qsim {

// The fixed statements of the monitor's SQL template store that run on a server.
enum class StatementTemplate {
    IsAdminMember,
    ProductVersion,
    EngineEdition,
    Collation,
    MachineName,
    IsClustered,
    Platform,
    TimeZone,
    SQLServerDirectory,
    DatabaseInfo,
    DataSize,
    LogSize,
    DistributionDB,
    GetLoginName,
    GetDateTime,
    GetProcessBlocking,
    GetProcessBlocking_IL,
};

// The template whose text is this statement (compared in NormalizeSql form), if any.
std::optional<StatementTemplate> MatchTemplate(const std::string& normalizedSql);

}  // namespace qsim
