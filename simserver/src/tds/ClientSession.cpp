/*
 * Drives one TDS connection from start to end. LogIn handles an optional PRELOGIN, with a TLS
 * handshake when one is negotiated, and then LOGIN7, under a small message limit and an optional
 * deadline. Serve then dispatches SQL batches, RPCs, transaction-manager requests and attentions
 * until the client leaves. Replies are built with TokenWriter into a ByteWriter and sent through
 * SendReply, which may hold them back for a delay taken from the model. Run catches exceptions,
 * logs out this login's spid and token, and resets the socket under the same mutex Close uses.
 */
#include "tds/ClientSession.h"

#include <sys/socket.h>

#include <chrono>
#include <iostream>

#include "tds/AllHeaders.h"
#include "tds/ByteReader.h"
#include "tds/Login7.h"
#include "tds/PreLogin.h"
#include "tds/ProtocolError.h"
#include "tds/ReplyEncoder.h"
#include "tds/RpcHandler.h"
#include "tds/RpcRequest.h"
#include "tds/TextCodec.h"
#include "tds/TlsSession.h"
#include "tds/TokenWriter.h"

namespace qsim {
namespace {

constexpr const char* kProgramName = "Microsoft SQL Server";
constexpr const char* kDefaultDatabase = "master";
constexpr const char* kLanguage = "us_english";

// Falls back to the default size when the client asks for less than the minimum or more than the
// maximum; an in-range request is kept as is.
uint32_t NegotiatedPacketSize(uint32_t requested) {
    if (requested < PacketChannel::kMinPacketSize || requested > PacketChannel::kMaxPacketSize) {
        return PacketChannel::kDefaultPacketSize;
    }
    return requested;
}

// Builds a whole reply holding a single DONE token with the given status and zero counts.
std::vector<uint8_t> SingleDone(const std::string& serverName, uint16_t status) {
    ByteWriter out;
    TokenWriter tokens(out, serverName);
    tokens.Done(Token::Done, status, 0, 0);
    return out.Take();
}

}  // namespace

ClientSession::ClientSession(UniqueFd socket, SimDatabase& database, std::string serverName,
                             SessionSettings settings)
    : socket_(std::move(socket)),
      database_(database),
      serverName_(std::move(serverName)),
      settings_(std::move(settings)),
      channel_(socket_.Get()) {
    // Without a TLS context the encryption setting passed in is replaced by NotSupported, so
    // negotiation never starts from a setting that needs a certificate.
    if (!settings_.tls) {
        settings_.encryption = EncryptionSetting::NotSupported;
    }
}

void ClientSession::Close() {
    // The mutex keeps shutdown from racing with Run resetting the descriptor. Shutdown wakes the
    // blocked read on the session thread without releasing the descriptor that thread still uses.
    std::lock_guard lock(socketMutex_);
    if (socket_.Valid()) {
        ::shutdown(socket_.Get(), SHUT_RDWR);
    }
}

void ClientSession::Run() {
    try {
        if (LogIn()) {
            Serve();
        }
    } catch (const ProtocolError& e) {
        std::cerr << "quenvar-simserver: closing a connection: " << e.what() << '\n';
    } catch (const ConnectionLost&) {
        // The client went away or the connection was closed on purpose.
    } catch (const std::exception& e) {
        std::cerr << "quenvar-simserver: connection failed: " << e.what() << '\n';
    }
    // exchange reads and clears both ids, so Spid() and Token() report 0 once the session has
    // ended.
    const int16_t spid = spid_.exchange(0);
    const uint64_t token = token_.exchange(0);
    if (spid != 0) {
        // Only this login's process: a KILL may have given the spid to a newer session.
        database_.Logout(SessionRef{spid, token});
    }
    // Reset happens under the lock, so a concurrent Close never shuts down a descriptor that was
    // already released.
    std::lock_guard lock(socketMutex_);
    socket_.Reset();
}

// Refused closes the connection and None continues in clear. LoginOnly and Full run the handshake
// and then hand the TLS session to the channel, passing true only for LoginOnly.
bool ClientSession::PreLoginExchange(const TdsMessage& message) {
    const PreLogin::Request request = PreLogin::Parse(message.payload);
    const PreLogin::Negotiation negotiation =
        PreLogin::Negotiate(request.encryption, settings_.encryption);
    channel_.Send(PacketType::TabularResult, PreLogin::Reply(request, negotiation.reply));
    switch (negotiation.outcome) {
        case EncryptionOutcome::None:
            return true;
        case EncryptionOutcome::Refused:
            std::cerr << "quenvar-simserver: closing a connection: the client cannot encrypt "
                         "and the simulator requires encryption\n";
            return false;
        case EncryptionOutcome::LoginOnly:
        case EncryptionOutcome::Full:
            break;
    }
    // The TLS handshake travels inside PRELOGIN packets (MS-TDS 2.2.6.5); afterwards the TLS
    // records go straight on the socket.
    auto tls = std::make_unique<TlsSession>(*settings_.tls);
    // Each PRELOGIN message carries the client's next handshake records; an empty answer means
    // there is nothing to send back for that step.
    while (!tls->HandshakeDone()) {
        const auto handshake = channel_.ReadMessage();
        if (!handshake) {
            return false;  // the client gave up (it may not trust the certificate)
        }
        if (handshake->type != PacketType::PreLogin) {
            throw ProtocolError("expected the TLS handshake in PRELOGIN packets, got message type " +
                                std::to_string(handshake->type));
        }
        const std::vector<uint8_t> answer = tls->Handshake(handshake->payload);
        if (!answer.empty()) {
            channel_.Send(PacketType::PreLogin, answer);
        }
    }
    channel_.StartTls(std::move(tls), negotiation.outcome == EncryptionOutcome::LoginOnly);
    return true;
}

// Returns false when the connection should simply close: the client left, encryption was refused,
// or a login failure was sent. Protocol violations throw instead.
bool ClientSession::LogIn() {
    // Until the login is done, messages are small and the client has a time limit.
    channel_.SetMessageLimit(PacketChannel::kMaxLoginMessageBytes);
    if (settings_.loginTimeout.count() > 0) {
        channel_.SetDeadline(std::chrono::steady_clock::now() + settings_.loginTimeout);
    }
    // PRELOGIN is optional, so a client may open directly with LOGIN7.
    auto message = channel_.ReadMessage();
    if (message && message->type == PacketType::PreLogin) {
        if (!PreLoginExchange(*message)) {
            return false;
        }
        message = channel_.ReadMessage();
    }
    if (!message) {
        return false;
    }
    if (message->type != PacketType::Login7) {
        throw ProtocolError("expected LOGIN7, got message type " + std::to_string(message->type));
    }

    const Login7Request request = Login7::Parse(message->payload);
    // Clients older than TDS 7.2 get error 4002 and the connection closes.
    if (request.tdsVersion < TdsVersion::V7_2) {
        SendLoginFailure({4002,
                          1,
                          16,
                          "The simulated server needs TDS 7.2 or later; set TDS_Version=7.4.",
                          {},
                          1});
        return false;
    }
    // Integrated authentication without a user name gets the same untrusted-domain error, 18452,
    // that SQL Server sends.
    if (request.integratedSecurity && request.login.userName.empty()) {
        SendLoginFailure({18452,
                          1,
                          14,
                          "Login failed. The login is from an untrusted domain and cannot be used "
                          "with Integrated authentication.",
                          {},
                          1});
        return false;
    }

    // The model returns either the failure message to send or the new session's spid and token.
    const auto result = database_.LoginSession(request.login);
    if (const auto* failure = std::get_if<SqlMessage>(&result)) {
        SendLoginFailure(*failure);
        return false;
    }
    const SessionRef session = std::get<SessionRef>(result);
    const int16_t spid = session.spid;
    // Token is stored before spid, so a thread that sees a non-zero Spid() also sees this login's
    // Token().
    token_.store(session.token);
    spid_.store(spid);
    channel_.SetSpid(static_cast<uint16_t>(spid));

    const std::string database =
        request.login.database.empty() ? kDefaultDatabase : request.login.database;
    const uint32_t packetSize = NegotiatedPacketSize(request.packetSize);
    // A client asking for a version above 7.4 is acknowledged with 7.4; an accepted older version
    // is acknowledged as requested.
    const uint32_t version = std::min(request.tdsVersion, TdsVersion::V7_4);

    // The login reply is one message: database and language changes with their info messages, the
    // collation, LOGINACK, the packet size change and a final DONE.
    ByteWriter out;
    TokenWriter tokens(out, serverName_);
    tokens.EnvChange(EnvChangeType::Database, database, kDefaultDatabase);
    tokens.Message({5701, 2, 0, "Changed database context to '" + database + "'.", {}, 1});
    tokens.EnvChange(EnvChangeType::Language, kLanguage, "");
    tokens.Message(
        {5703, 1, 0, std::string("Changed language setting to ") + kLanguage + ".", {}, 1});
    tokens.CollationChange();
    tokens.LoginAck(version, kProgramName);
    tokens.EnvChange(EnvChangeType::PacketSize, std::to_string(packetSize),
                     std::to_string(PacketChannel::kDefaultPacketSize));
    tokens.Done(Token::Done, DoneStatus::Final, 0, 0);
    channel_.Send(PacketType::TabularResult, out.Data());
    // Packet size, deadline and message limit change only after the acknowledgement is sent, so
    // the reply itself still goes out under the login-time settings.
    channel_.SetPacketSize(packetSize);
    channel_.SetDeadline(std::nullopt);
    channel_.SetMessageLimit(PacketChannel::kMaxMessageBytes);
    return true;
}

void ClientSession::SendLoginFailure(const SqlMessage& message) {
    ByteWriter out;
    TokenWriter tokens(out, serverName_);
    tokens.Message(message);
    tokens.Done(Token::Done, DoneStatus::Error, 0, 0);
    channel_.Send(PacketType::TabularResult, out.Data());
}

void ClientSession::Serve() {
    // Loops until ReadMessage returns empty, which lets Run end normally; an unknown message type
    // throws and closes the connection.
    while (auto message = channel_.ReadMessage()) {
        if (message->ignored) {
            continue;  // the client cancelled this message while sending it
        }
        switch (message->type) {
            case PacketType::SqlBatch:
                HandleBatch(*message);
                break;
            case PacketType::Rpc:
                HandleRpc(*message);
                break;
            case PacketType::TransactionManager:
                // Transaction manager requests get only a final DONE, still held back by the
                // model's reply delay.
                SendReply(SingleDone(serverName_, DoneStatus::Final), database_.TakeReplyDelay());
                break;
            case PacketType::Attention:
                // The reply it meant to cancel has gone out already.
                SendAttentionAcknowledgement();
                break;
            default:
                throw ProtocolError("unexpected message type " + std::to_string(message->type));
        }
    }
}

void ClientSession::HandleBatch(const TdsMessage& message) {
    ByteReader reader(message.payload);
    AllHeaders::Skip(reader);
    // Batch text is UTF-16LE, so an odd byte count cannot be decoded and is a protocol error that
    // closes the connection.
    if (reader.Remaining() % 2 != 0) {
        throw ProtocolError("SQL batch text has an odd number of bytes");
    }
    const std::string sql = TextCodec::Utf16LeBytesToUtf8(reader.Bytes(reader.Remaining()));
    // The delay is taken first so that ExecuteBatch is told whether its reply will be held back.
    const std::chrono::milliseconds delay = database_.TakeReplyDelay();
    const BatchReply reply = database_.ExecuteBatch(spid_.load(), sql, delay.count() > 0);
    ByteWriter out;
    TokenWriter tokens(out, serverName_);
    ReplyEncoder::WriteBatch(tokens, reply);
    SendReply(out.Data(), delay);
}

void ClientSession::HandleRpc(const TdsMessage& message) {
    ByteWriter out;
    TokenWriter tokens(out, serverName_);
    std::vector<RpcCall> calls;
    // A malformed RPC is answered with error 8009 and the connection stays open, unlike a bad
    // batch, which throws.
    try {
        calls = RpcRequest::Parse(message.payload);
    } catch (const ProtocolError& e) {
        // SQL Server answers a stream it cannot read with an error and keeps the connection.
        tokens.Message({8009,
                        1,
                        16,
                        std::string("The incoming tabular data stream (TDS) remote procedure call "
                                    "(RPC) protocol stream is incorrect. ") +
                            e.what(),
                        {},
                        1});
        tokens.Done(Token::Done, DoneStatus::Error, 0, 0);
        SendReply(out.Data(), database_.TakeReplyDelay());
        return;
    }
    const std::chrono::milliseconds delay = database_.TakeReplyDelay();
    RpcHandler handler(database_, prepared_, delay.count() > 0);
    // Every call in the message appends its tokens to the same reply; prepared_ is a member, so it
    // lasts as long as this connection.
    for (RpcCall& call : calls) {
        handler.Execute(spid_.load(), std::move(call), tokens);
    }
    SendReply(out.Data(), delay);
}

void ClientSession::SendReply(const std::vector<uint8_t>& tokens,
                              std::chrono::milliseconds delay) {
    // With no delay the reply goes out at once, without waiting for the client.
    if (delay.count() <= 0) {
        channel_.Send(PacketType::TabularResult, tokens);
        return;
    }
    // The request counts as running until its reply goes out or is cancelled.
    const bool cancelled = channel_.WaitReadable(delay);
    // The request is finished in the model whether the wait timed out or was cancelled.
    database_.FinishRequest({spid_.load(), token_.load()});
    if (cancelled) {
        const auto message = channel_.ReadMessage();
        if (!message) {
            throw ConnectionLost("client left while its reply was held back");
        }
        if (message->type != PacketType::Attention) {
            throw ProtocolError("a new request arrived before the reply to the previous one");
        }
        // The cancelled request ends with a reply of its own; the acknowledgement is a
        // separate message (tedious relies on that).
        channel_.Send(PacketType::TabularResult, SingleDone(serverName_, DoneStatus::Final));
        SendAttentionAcknowledgement();
        return;
    }
    channel_.Send(PacketType::TabularResult, tokens);
}

// A DONE carrying the attention status tells the client its cancel was received.
void ClientSession::SendAttentionAcknowledgement() {
    channel_.Send(PacketType::TabularResult, SingleDone(serverName_, DoneStatus::Attention));
}

}  // namespace qsim
