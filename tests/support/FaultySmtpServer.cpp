/*
 * Runs the faulty SMTP script under a PythonPeer, passing the mode as its single argument, and
 * reports the port that peer printed.
 */
#include "FaultySmtpServer.h"

#include "PythonPeer.h"

namespace quenvar::test {

FaultySmtpServer::FaultySmtpServer(const std::string& mode)
    : peer_(std::make_unique<PythonPeer>(QUENVAR_FAULTY_SMTP_SCRIPT,
                                         std::vector<std::string>{mode})) {}

FaultySmtpServer::~FaultySmtpServer() = default;

int FaultySmtpServer::Port() const {
    return peer_->Port();
}

}  // namespace quenvar::test
