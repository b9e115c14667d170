#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

// Every failure of a history database: the message carries SQLite's text and the file name.
class HistoryError : public std::runtime_error {
public:
    explicit HistoryError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quenvar
