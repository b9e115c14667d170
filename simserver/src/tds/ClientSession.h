#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/SimDatabase.h"
#include "net/UniqueFd.h"
#include "tds/PacketChannel.h"
#include "tds/PreLogin.h"
#include "tds/PreparedStatements.h"

namespace qsim {

struct TdsMessage;
class TlsContext;

// What every connection of a simulator shares.
struct SessionSettings {
    // A connection that has not logged in by then is closed (zero: no limit).
    std::chrono::milliseconds loginTimeout{60000};
    // The certificate and key; without them the simulator answers ENCRYPT_NOT_SUP.
    std::shared_ptr<const TlsContext> tls;
    EncryptionSetting encryption = EncryptionSetting::NotSupported;
};

// One client connection: PRELOGIN, LOGIN7, then requests until the client leaves. Runs on its
// own thread (Run); Close may be called from any thread and makes Run return soon.
class ClientSession {
public:
    ClientSession(UniqueFd socket, SimDatabase& database, std::string serverName,
                  SessionSettings settings = {});
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    void Run();
    // Shuts the socket down; the session's thread notices, logs out and ends.
    void Close();
    // The session's spid once logged in, else 0.
    int16_t Spid() const { return spid_.load(); }
    // The token of the session's login once logged in, else 0.
    uint64_t Token() const { return token_.load(); }

private:
    bool LogIn();
    void Serve();
    void HandleBatch(const TdsMessage& message);
    void HandleRpc(const TdsMessage& message);
    // Negotiates encryption and runs the TLS handshake inside PRELOGIN packets; false when the
    // connection is to close.
    bool PreLoginExchange(const TdsMessage& message);
    // Sends a reply, after holding it back for delay (fault delay) unless the client cancels
    // it meanwhile; a held-back request then ends in the model.
    void SendReply(const std::vector<uint8_t>& tokens, std::chrono::milliseconds delay);
    void SendAttentionAcknowledgement();
    void SendLoginFailure(const SqlMessage& message);

    UniqueFd socket_;
    std::mutex socketMutex_;
    SimDatabase& database_;
    std::string serverName_;
    SessionSettings settings_;
    PacketChannel channel_;
    PreparedStatements prepared_;
    std::atomic<int16_t> spid_{0};
    std::atomic<uint64_t> token_{0};
};

}  // namespace qsim
