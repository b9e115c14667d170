#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "model/SimDatabase.h"
#include "net/UniqueFd.h"
#include "tds/PacketChannel.h"
#include "tds/PreparedStatements.h"

namespace qsim {

struct TdsMessage;

// One client connection: PRELOGIN, LOGIN7, then requests until the client leaves. Runs on its
// own thread (Run); Close may be called from any thread and makes Run return soon.
class ClientSession {
public:
    ClientSession(UniqueFd socket, SimDatabase& database, std::string serverName);
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    void Run();
    // Shuts the socket down; the session's thread notices, logs out and ends.
    void Close();
    // The session's spid once logged in, else 0.
    int16_t Spid() const { return spid_.load(); }

private:
    bool LogIn();
    void Serve();
    void HandleBatch(const TdsMessage& message);
    void HandleRpc(const TdsMessage& message);
    // Sends a reply unless the model holds it back and the client cancels it meanwhile.
    void SendReply(const std::vector<uint8_t>& tokens);
    void SendAttentionAcknowledgement();
    void SendLoginFailure(const SqlMessage& message);

    UniqueFd socket_;
    std::mutex socketMutex_;
    SimDatabase& database_;
    std::string serverName_;
    PacketChannel channel_;
    PreparedStatements prepared_;
    std::atomic<int16_t> spid_{0};
};

}  // namespace qsim
