#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/UniqueFd.h"

namespace qsim {

// What the SQL Server Browser tells about the one simulated instance.
struct BrowserInstance {
    std::string serverName;    // the machine's name
    std::string instanceName;  // MSSQLSERVER for a default instance
    std::string version = "16.0.1000.6";
    uint16_t tcpPort = 0;
};

// The SQL Server Browser protocol (SSRP, [MS-SQLR]) on UDP: CLNT_BCAST_EX (0x02) and
// CLNT_UCAST_EX (0x03) are answered with the instance, CLNT_UCAST_INST (0x04, the instance
// name, NUL) only when it names this instance. The answer is SVR_RESP: 0x05, the length of the
// text (2 bytes, little-endian) and the text
// "ServerName;HOST;InstanceName;NAME;IsClustered;No;Version;V;tcp;PORT;;". Anything else is
// ignored, as the Browser does. Binds 127.0.0.1 only.
class BrowserResponder {
public:
    // port 0 takes any free port. Throws std::runtime_error when it cannot bind.
    BrowserResponder(uint16_t port, BrowserInstance instance);
    ~BrowserResponder();  // stops answering and joins the thread
    BrowserResponder(const BrowserResponder&) = delete;
    BrowserResponder& operator=(const BrowserResponder&) = delete;

    uint16_t Port() const { return port_; }

    // The answer to one request datagram; nullopt when there is none (exposed for tests).
    static std::optional<std::vector<uint8_t>> Answer(std::span<const uint8_t> request,
                                                      const BrowserInstance& instance);

private:
    void Serve();

    BrowserInstance instance_;
    UniqueFd socket_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace qsim
