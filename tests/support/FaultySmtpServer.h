#pragma once

#include <memory>
#include <string>

namespace quenvar::test {

class PythonPeer;

// An SMTP peer on 127.0.0.1 that misbehaves in the way its mode names ("silent",
// "drip-greeting", "drop-at-rcpt", "stall-after-body" ...; faulty_smtp_server.py lists them all),
// running for the life of this object.
class FaultySmtpServer {
public:
    explicit FaultySmtpServer(const std::string& mode);
    ~FaultySmtpServer();
    FaultySmtpServer(const FaultySmtpServer&) = delete;
    FaultySmtpServer& operator=(const FaultySmtpServer&) = delete;

    int Port() const;

private:
    std::unique_ptr<PythonPeer> peer_;
};

}  // namespace quenvar::test
