#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qsim {

class SimDatabase;

// How the simulator offers encryption once it has a certificate (SetTls).
enum class Encryption {
    // As SQL Server without "force encryption": PRELOGIN answers ENCRYPT_OFF. A client that
    // asks for encryption gets TLS for the whole connection; the others get their LOGIN7
    // encrypted and plain TDS afterwards; a client without TLS stays plain.
    Optional,
    // As SQL Server with "force encryption": every connection is encrypted (ENCRYPT_REQ), a
    // client that cannot encrypt is refused.
    Required,
};

// A SQL Server simulator listening on loopback: TDS 7.2-7.4 for FreeTDS, isql and tedious.
// Tests start one in-process on port 0 and drive it with Command().
class SimServer {
public:
    SimServer();
    ~SimServer();  // stops the server
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds and starts serving; port 0 takes any free port. Returns the port. Throws on failure.
    uint16_t Start(const std::string& host = "127.0.0.1", uint16_t port = 0);
    // Closes the listener, the SQL Server Browser responder and every connection and joins all
    // threads.
    void Stop();
    uint16_t Port() const;

    // Connections that have not logged in within this time are closed (default 60 s; zero: no
    // limit). Applies to connections accepted afterwards.
    void SetLoginTimeout(std::chrono::milliseconds timeout);
    // Offers TLS in PRELOGIN with this certificate and key (PEM files); throws
    // std::runtime_error when they cannot be used. Without it the simulator answers
    // ENCRYPT_NOT_SUP. Applies to connections accepted afterwards.
    void SetTls(const std::string& certificateFile, const std::string& keyFile,
                Encryption mode = Encryption::Optional);
    // Answers SQL Server Browser (SSRP) requests on UDP 127.0.0.1:port (0 = any free port) for
    // one instance with this name, pointing at the TDS port. Call after Start; returns the UDP
    // port; throws when it cannot bind.
    uint16_t StartBrowser(uint16_t port = 0, const std::string& instanceName = "MSSQLSERVER");
    // The Browser's UDP port, 0 when it does not run.
    uint16_t BrowserPort() const;

    // One line of the control protocol (simserver/README.md): change the model, move the clock,
    // inject faults. Returns "ok ..." or "error ...".
    std::string Command(const std::string& line);
    // Replaces the model with a scenario (JSON text); throws std::runtime_error with a reason.
    void LoadScenario(const std::string& json);
    // Starts the built-in demo scenario.
    void StartDemo();

    SimDatabase& Database();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qsim
