#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qsim {

// The statements one session prepared with sp_prepare / sp_prepexec, by handle. Handles are
// per session and start at 1, as on SQL Server.
class PreparedStatements {
public:
    struct Statement {
        std::string sql;
        std::string parameterList;  // "@P1 int, @P2 nvarchar(20)"
    };

    // The new handle, or nullopt when the session holds too many already.
    std::optional<int32_t> Add(Statement statement);
    const Statement* Find(int32_t handle) const;
    bool Remove(int32_t handle);

private:
    static constexpr size_t kMaxStatements = 65536;

    std::map<int32_t, Statement> statements_;
    int32_t nextHandle_ = 1;
};

}  // namespace qsim
