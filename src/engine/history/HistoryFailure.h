#pragma once

#include <string>

#include "engine/history/HistoryError.h"

struct sqlite3;

namespace quenvar {

// The error for a failed SQLite call on a history file, saying in plain words what happened:
// locked by another program, no permission, disk full, not a history database, damaged, I/O
// error. what ("Cannot open", "Statement failed on" ...) leads the message when none of those
// applies. rc is the call's (extended) result code; handle may be null.
HistoryError SqliteFailure(const std::string& what, const std::string& fileName, sqlite3* handle,
                           int rc);

// The error for a failed system call (errno) on a history file or its folder.
HistoryError SystemFailure(const std::string& what, const std::string& path, int error);

}  // namespace quenvar
