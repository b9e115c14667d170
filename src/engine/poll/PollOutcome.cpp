/*
 * Formats a failure as, for example, "Error No: 2  <message>".
 */
#include "engine/poll/PollOutcome.h"

namespace quenvar {

std::string TPollFailure::Text() const {
    return "Error No: " + std::to_string(static_cast<int>(Stage)) + "  " + Message;
}

}  // namespace quenvar
