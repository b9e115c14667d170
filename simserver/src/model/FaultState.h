#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "model/SqlValues.h"

namespace qsim {

// Injected faults: held-back replies, failing statements, refused logins.
// Not synchronised: the owner locks.
class FaultState {
public:
    void DelayReplies(int64_t count, std::chrono::milliseconds delay);
    void FailStatements(int64_t count, int32_t number, const std::string& text);
    void SetRefuseLogins(bool on) { refuseLogins_ = on; }
    void Clear();

    bool RefuseLogins() const { return refuseLogins_; }
    // The delay for the next reply (zero when none is pending); consumes one delayed reply.
    std::chrono::milliseconds TakeReplyDelay();
    // The error the next statement fails with, if one is pending; consumes it.
    std::optional<SqlMessage> TakeStatementError();

private:
    int64_t delayedReplies_ = 0;
    std::chrono::milliseconds delay_{0};
    int64_t failingStatements_ = 0;
    SqlMessage error_;
    bool refuseLogins_ = false;
};

}  // namespace qsim
