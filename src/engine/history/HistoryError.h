#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

// What went wrong with a history file, for callers that act on it (the message says it too).
enum class THistoryFailure {
    Other,
    Locked,        // another program holds a lock on the file
    NoPermission,  // the file or its folder may not be written (or read)
    DiskFull,      // no space left (or the file size limit reached)
    NotHistory,    // the file is not a history database
    Damaged,       // a history database whose content is corrupt
    IoError,       // the system reported an I/O error
};

// Every failure of a history database: the message says what happened, names the file and
// carries SQLite's or the system's own text.
class HistoryError : public std::runtime_error {
public:
    explicit HistoryError(const std::string& message,
                          THistoryFailure reason = THistoryFailure::Other)
        : std::runtime_error(message), reason_(reason) {}

    THistoryFailure Reason() const { return reason_; }

private:
    THistoryFailure reason_;
};

}  // namespace quenvar
