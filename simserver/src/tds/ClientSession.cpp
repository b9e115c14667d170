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
#include "tds/TokenWriter.h"

namespace qsim {
namespace {

constexpr const char* kProgramName = "Microsoft SQL Server";
constexpr const char* kDefaultDatabase = "master";
constexpr const char* kLanguage = "us_english";

uint32_t NegotiatedPacketSize(uint32_t requested) {
    if (requested < PacketChannel::kMinPacketSize || requested > PacketChannel::kMaxPacketSize) {
        return PacketChannel::kDefaultPacketSize;
    }
    return requested;
}

std::vector<uint8_t> SingleDone(const std::string& serverName, uint16_t status) {
    ByteWriter out;
    TokenWriter tokens(out, serverName);
    tokens.Done(Token::Done, status, 0, 0);
    return out.Take();
}

}  // namespace

ClientSession::ClientSession(UniqueFd socket, SimDatabase& database, std::string serverName)
    : socket_(std::move(socket)),
      database_(database),
      serverName_(std::move(serverName)),
      channel_(socket_.Get()) {}

void ClientSession::Close() {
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
    const int16_t spid = spid_.exchange(0);
    if (spid != 0) {
        database_.Logout(spid);
    }
    std::lock_guard lock(socketMutex_);
    socket_.Reset();
}

bool ClientSession::LogIn() {
    auto message = channel_.ReadMessage();
    if (message && message->type == PacketType::PreLogin) {
        const std::vector<uint8_t> reply = PreLogin::Reply(message->payload);
        channel_.Send(PacketType::TabularResult, reply);
        message = channel_.ReadMessage();
    }
    if (!message) {
        return false;
    }
    if (message->type != PacketType::Login7) {
        throw ProtocolError("expected LOGIN7, got message type " + std::to_string(message->type));
    }

    const Login7Request request = Login7::Parse(message->payload);
    if (request.tdsVersion < TdsVersion::V7_2) {
        SendLoginFailure({4002,
                          1,
                          16,
                          "The simulated server needs TDS 7.2 or later; set TDS_Version=7.4.",
                          {},
                          1});
        return false;
    }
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

    const auto result = database_.Login(request.login);
    if (const auto* failure = std::get_if<SqlMessage>(&result)) {
        SendLoginFailure(*failure);
        return false;
    }
    const int16_t spid = std::get<int16_t>(result);
    spid_.store(spid);
    channel_.SetSpid(static_cast<uint16_t>(spid));

    const std::string database =
        request.login.database.empty() ? kDefaultDatabase : request.login.database;
    const uint32_t packetSize = NegotiatedPacketSize(request.packetSize);
    const uint32_t version = std::min(request.tdsVersion, TdsVersion::V7_4);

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
    channel_.SetPacketSize(packetSize);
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
                SendReply(SingleDone(serverName_, DoneStatus::Final));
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
    if (reader.Remaining() % 2 != 0) {
        throw ProtocolError("SQL batch text has an odd number of bytes");
    }
    const std::string sql = TextCodec::Utf16LeBytesToUtf8(reader.Bytes(reader.Remaining()));
    const BatchReply reply = database_.ExecuteBatch(spid_.load(), sql);
    ByteWriter out;
    TokenWriter tokens(out, serverName_);
    ReplyEncoder::WriteBatch(tokens, reply);
    SendReply(out.Data());
}

void ClientSession::HandleRpc(const TdsMessage& message) {
    ByteWriter out;
    TokenWriter tokens(out, serverName_);
    std::vector<RpcCall> calls;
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
        SendReply(out.Data());
        return;
    }
    RpcHandler handler(database_, prepared_);
    for (RpcCall& call : calls) {
        handler.Execute(spid_.load(), std::move(call), tokens);
    }
    SendReply(out.Data());
}

void ClientSession::SendReply(const std::vector<uint8_t>& tokens) {
    const std::chrono::milliseconds delay = database_.TakeReplyDelay();
    if (delay.count() > 0 && channel_.WaitReadable(delay)) {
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

void ClientSession::SendAttentionAcknowledgement() {
    channel_.Send(PacketType::TabularResult, SingleDone(serverName_, DoneStatus::Attention));
}

}  // namespace qsim
