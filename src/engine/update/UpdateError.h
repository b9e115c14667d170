#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

// Raised by the online update when it cannot go on; the message is meant for the user.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quenvar
