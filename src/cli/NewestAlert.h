#pragma once

#include <optional>
#include <string>

#include "RunEvent.h"

namespace quenvar {

// The newest alert row of a history database (read on a connection of its own, beside the
// monitor's writer); none when the file has no alert or cannot be read.
std::optional<AlertOutcome> ReadNewestAlert(const std::string& historyFile);

}  // namespace quenvar
