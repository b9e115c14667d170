#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qsim {

class SimDatabase;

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
    // Closes the listener and every connection and joins all threads.
    void Stop();
    uint16_t Port() const;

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
