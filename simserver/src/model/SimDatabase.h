#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "model/Process.h"
#include "model/SqlValues.h"

namespace qsim {

// What the protocol layer learnt from a LOGIN7 packet.
struct LoginRequest {
    std::string userName;
    std::string password;  // already de-obfuscated
    std::string hostName;
    std::string appName;   // becomes program_name
    std::string database;  // empty: the login's default (master)
    uint32_t clientPid = 0;
};

// A parameter of an RPC request (sp_executesql, sp_prepexec ...), decoded by the protocol layer.
struct RpcParameter {
    std::string name;  // "@stmt", or empty for positional ones
    Value value;
    bool output = false;
};

// The simulated server: processes, databases, logins, clock, statements and faults.
// Every member is thread-safe; each client connection calls it from its own thread.
class SimDatabase {
public:
    SimDatabase();
    ~SimDatabase();
    SimDatabase(const SimDatabase&) = delete;
    SimDatabase& operator=(const SimDatabase&) = delete;

    // Checks the login; on success adds the session's process to sysprocesses and returns its
    // spid, otherwise the error to send (18456 "Login failed for user '%s'.", or the refusal of
    // the refuse-logins fault).
    std::variant<int16_t, SqlMessage> Login(const LoginRequest& request);
    // As Login, and tells the session's token as well: the protocol layer logs out with it, so
    // that a late logout of a killed session never removes a later session with the same spid.
    std::variant<SessionRef, SqlMessage> LoginSession(const LoginRequest& request);
    // The connection of this session closed: its process leaves sysprocesses. With a token,
    // only when the process still belongs to that login.
    void Logout(int16_t spid);
    void Logout(const SessionRef& session);

    // A SQL batch of one session (ALL_HEADERS already stripped).
    BatchReply ExecuteBatch(int16_t spid, const std::string& sql);
    // An RPC request: sp_executesql, sp_prepexec, sp_prepare, sp_execute, sp_unprepare ...
    BatchReply ExecuteRpc(int16_t spid, const std::string& procedure,
                          const std::vector<RpcParameter>& parameters);
    // heldBack: the reply will be held back (fault delay). The session then stays "running" its
    // command in sysprocesses until FinishRequest, as a session whose request still runs.
    BatchReply ExecuteBatch(int16_t spid, const std::string& sql, bool heldBack);
    BatchReply ExecuteRpc(int16_t spid, const std::string& procedure,
                          const std::vector<RpcParameter>& parameters, bool heldBack);
    // The held-back reply went out (or was cancelled): the session sleeps again.
    void FinishRequest(const SessionRef& session);

    // Delay to apply before sending the next reply (the "fault delay" command); zero when none.
    // Each call consumes one of the delayed replies.
    std::chrono::milliseconds TakeReplyDelay();

    // Called (on any thread) when a session must end: KILL of a client session, or the
    // "fault drop" command (spid 0 = every session). The protocol layer closes the connection
    // of the session with that spid and token (token 0: whatever session has the spid).
    void SetSessionEndHandler(std::function<void(int16_t spid, uint64_t token)> handler);

    // One line of the control protocol (documented in simserver/README.md); returns the reply
    // line, "ok ..." or "error ...".
    std::string Command(const std::string& line);

    // Replaces the model with a scenario (JSON text); throws std::runtime_error with a reason.
    void LoadScenario(const std::string& json);
    // The built-in never-ending demo scenario.
    void StartDemo();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qsim
