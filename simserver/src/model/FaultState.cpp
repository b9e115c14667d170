/*
 * Keeps countdowns of injected faults: DelayReplies and FailStatements set a count with its delay
 * or error, and each TakeReplyDelay or TakeStatementError call spends one until none is left.
 * Clear zeroes both counts and the login refusal but keeps the stored delay and error.
 */
#include "model/FaultState.h"

namespace qsim {

void FaultState::DelayReplies(int64_t count, std::chrono::milliseconds delay) {
    delayedReplies_ = count;
    delay_ = delay;
}

void FaultState::FailStatements(int64_t count, int32_t number, const std::string& text) {
    failingStatements_ = count;
    error_ = SqlMessage{number, 1, 16, text, "", 1};
}

void FaultState::Clear() {
    delayedReplies_ = 0;
    failingStatements_ = 0;
    refuseLogins_ = false;
}

std::chrono::milliseconds FaultState::TakeReplyDelay() {
    // A count of zero or below, including a negative count passed in, means nothing is pending.
    if (delayedReplies_ <= 0) {
        return std::chrono::milliseconds{0};
    }
    --delayedReplies_;
    return delay_;
}

std::optional<SqlMessage> FaultState::TakeStatementError() {
    if (failingStatements_ <= 0) {
        return std::nullopt;
    }
    --failingStatements_;
    return error_;
}

}  // namespace qsim
