#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "net/TcpListener.h"

namespace qsim {

// A line-protocol port: each line a client sends is passed to the handler and its answer is
// written back as one line. Serves any number of clients from one thread.
class ControlPort {
public:
    using Handler = std::function<std::string(const std::string& line)>;

    // Listens on host:port (127.0.0.1 only; port 0 = any free port) and starts serving.
    ControlPort(const std::string& host, uint16_t port, Handler handler);
    ~ControlPort();  // closes every client and joins the thread
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    uint16_t Port() const { return listener_.Port(); }

private:
    void Serve();
    std::string Answer(const std::string& line);

    TcpListener listener_;
    Handler handler_;
    std::thread thread_;
};

}  // namespace qsim
