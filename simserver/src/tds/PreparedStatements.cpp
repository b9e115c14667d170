/*
 * Stores a session's prepared statements by handle. Add issues handles in rising order from
 * nextHandle_, wrapping from INT32_MAX back to 1 so they stay positive.
 */
#include "tds/PreparedStatements.h"

#include <cstdint>

namespace qsim {

std::optional<int32_t> PreparedStatements::Add(Statement statement) {
    if (statements_.size() >= kMaxStatements) {
        return std::nullopt;
    }
    auto following = [](int32_t h) { return h == INT32_MAX ? 1 : h + 1; };
    int32_t handle = nextHandle_;
    // Skips handles still in use after a wrap; the 65536 cap leaves free positive handles, so this
    // loop ends.
    while (statements_.count(handle) != 0) {
        handle = following(handle);
    }
    nextHandle_ = following(handle);
    statements_.emplace(handle, std::move(statement));
    return handle;
}

const PreparedStatements::Statement* PreparedStatements::Find(int32_t handle) const {
    const auto it = statements_.find(handle);
    return it == statements_.end() ? nullptr : &it->second;
}

bool PreparedStatements::Remove(int32_t handle) {
    return statements_.erase(handle) != 0;
}

}  // namespace qsim
