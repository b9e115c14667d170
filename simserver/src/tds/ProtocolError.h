#pragma once

#include <stdexcept>

namespace qsim {

// Input from a client that breaks the protocol (bad lengths, truncated structures, unknown
// message types). The connection that sent it is closed; nothing else is affected.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peer closed the connection or the socket failed.
class ConnectionLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qsim
