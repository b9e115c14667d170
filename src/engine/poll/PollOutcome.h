#pragma once

#include <optional>
#include <string>

#include "engine/poll/PollAlert.h"

namespace quenvar {

// The stage a poll had reached when it failed; its number is the one in the failure text.
enum class TPollStage {
    BlockingQuery = 0,  // running the blocking query
    Snapshot = 1,       // reading the rows, matching events, fetching statements, the server's time
    History = 2,        // writing the snapshot into the history
    Alert = 3,          // mailing and storing the alert
    Purge = 4,          // purging old history
};

// An error that stopped a poll and switches monitoring off.
struct TPollFailure {
    TPollStage Stage = TPollStage::BlockingQuery;
    std::string Message;

    // "Error No: <stage>  <message>": the server's LastError.
    std::string Text() const;
};

// What one poll came to: a failure, an alert it stored, both (a purge that failed after the alert
// was stored), or neither.
struct TPollOutcome {
    std::optional<TPollFailure> Failure;
    std::optional<TPollAlert> Alert;
};

}  // namespace quenvar
