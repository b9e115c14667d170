#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

// The server list could not be read or written; the message says which file and why.
class TServerListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quenvar
