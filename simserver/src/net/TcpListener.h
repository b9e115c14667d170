#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/UniqueFd.h"

namespace qsim {

// A listening TCP socket on the loopback address. Accept blocks until a client connects or
// Wake is called (from any thread).
class TcpListener {
public:
    // Binds host:port (port 0 = any free port). Only "127.0.0.1" is accepted as host: the
    // simulator never listens on a network the machine shares. Throws std::runtime_error.
    TcpListener(const std::string& host, uint16_t port);

    uint16_t Port() const { return port_; }
    // The next connection, or nullopt once Wake was called.
    std::optional<UniqueFd> Accept();
    void Wake();

    // For callers that wait on several descriptors themselves: the listening socket, the
    // descriptor that becomes readable on Wake, and a non-waiting accept (invalid on failure).
    int Descriptor() const { return socket_.Get(); }
    int WakeDescriptor() const { return wakeRead_.Get(); }
    UniqueFd TryAccept();

private:
    UniqueFd socket_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    uint16_t port_ = 0;
};

}  // namespace qsim
