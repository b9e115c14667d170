/*
 * Runs a simulated SQL server: Impl owns the simulated database, a TCP listener, an accept thread
 * and one session thread per client connection, all guarded by one mutex. Start creates the
 * listener and the accept thread; AcceptLoop turns each accepted socket into a ClientSession
 * running on its own thread and reaps connections whose thread has finished. The database reaches
 * back into Impl through a session-end handler that closes matching sessions. Stop tears down in
 * order: the accept thread, the Browser responder, then every session, and the listener last.
 * Command catches the "fault drop" line itself and passes every other line to the database.
 */
#include "simserver/SimServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cctype>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <iostream>
#include <system_error>

#include "model/SimDatabase.h"
#include "net/BrowserResponder.h"
#include "net/TcpListener.h"
#include "net/ThreadStart.h"
#include "tds/ClientSession.h"
#include "tds/TlsSession.h"

namespace qsim {
namespace {

// The name the simulated server gives in its messages.
constexpr const char* kServerName = "QUENVARSIM";

// Splits the line on whitespace and lowercases each word, so it is true only for exactly the two
// words "fault drop" in any case and spacing: "  FAULT   Drop " matches, while "fault drop now"
// goes on to the database.
bool IsFaultDrop(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) {
        for (char& c : word) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        tokens.push_back(word);
    }
    return tokens == std::vector<std::string>{"fault", "drop"};
}

}  // namespace

struct SimServer::Impl {
    struct Connection {
        std::unique_ptr<ClientSession> session;
        std::thread thread;
        // Set by the connection's own thread once Run returns, outside the mutex, and read by
        // JoinFinished under it, so it has to be atomic.
        std::atomic<bool> finished{false};
    };

    SimDatabase database;
    std::mutex mutex;  // guards listener, connections, running, settings, browser
    std::unique_ptr<TcpListener> listener;
    std::thread acceptThread;
    // Each Connection sits behind a unique_ptr, so its address stays fixed while others are
    // erased; the session thread relies on this through the raw pointer it captures.
    std::list<std::unique_ptr<Connection>> connections;
    bool running = false;
    SessionSettings settings;
    std::unique_ptr<BrowserResponder> browser;

    Impl() {
        // Lets the database end sessions by spid and token; the handler captures this, so it must
        // not outlive Impl.
        database.SetSessionEndHandler(
            [this](int16_t spid, uint64_t token) { CloseSessions(spid, token); });
    }

    ~Impl() {
        Stop();
        // Members are destroyed in reverse order, so the mutex and connections go before database;
        // the no-op handler keeps any later call from the database away from CloseSessions.
        database.SetSessionEndHandler([](int16_t, uint64_t) {});
    }

    void AcceptLoop() {
        for (;;) {
            std::optional<UniqueFd> socket;
            try {
                // An empty result, or a socket accepted after Stop has cleared running, ends the
                // loop; exceptions only pause it.
                socket = listener->Accept();
            } catch (const std::exception& e) {
                // A failing poll must not end the simulator: note it and go on after a pause.
                std::cerr << "quenvar-simserver: accepting a connection failed: " << e.what()
                          << '\n';
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (!socket) {
                break;
            }
            std::lock_guard lock(mutex);
            // Reaping on every accept keeps the list from growing with finished connections.
            JoinFinished();
            // Checked under the mutex, so once Stop has cleared running no new session is started.
            if (!running) {
                break;
            }
            try {
                auto connection = std::make_unique<Connection>();
                connection->session = std::make_unique<ClientSession>(
                    std::move(*socket), database, kServerName, settings);
                // The thread uses the Connection through this pointer; it stays valid because the
                // Connection is erased only after its thread has been joined, in JoinFinished or
                // in Stop.
                Connection* raw = connection.get();
                connection->thread = StartThread([raw] {
                    raw->session->Run();
                    raw->finished = true;
                });
                connections.push_back(std::move(connection));
            } catch (const std::exception& e) {
                // Out of threads or memory: this one connection is refused (its socket closes
                // with it), the simulator carries on.
                std::cerr << "quenvar-simserver: refusing a connection: " << e.what() << '\n';
            }
        }
    }

    // Joins the threads of connections that ended (mutex held): a long-running simulator sees
    // many short connections.
    void JoinFinished() {
        for (auto it = connections.begin(); it != connections.end();) {
            // finished becomes true only after Run has returned, so this join does not wait on a
            // live session.
            if ((*it)->finished) {
                (*it)->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    // spid 0: every session. A token picks the session of that login only: the spid may
    // belong to a newer session by now.
    void CloseSessions(int16_t spid, uint64_t token) {
        // Takes the mutex, so it must not be called with the mutex already held. Example: spid 55
        // with token 0 closes every session on spid 55; with token 7, only the one whose Token is
        // 7.
        std::lock_guard lock(mutex);
        for (const auto& connection : connections) {
            const ClientSession& session = *connection->session;
            if (spid == 0 ||
                (session.Spid() == spid && (token == 0 || session.Token() == token))) {
                connection->session->Close();
            }
        }
    }

    uint16_t Start(const std::string& host, uint16_t port) {
        std::lock_guard lock(mutex);
        // A second Start throws, but Start after Stop works again because Stop clears running and
        // replaces nothing else.
        if (running) {
            throw std::logic_error("the simulator is running already");
        }
        listener = std::make_unique<TcpListener>(host, port);
        // Set before the thread starts, so AcceptLoop's running check passes for the first socket.
        running = true;
        acceptThread = std::thread([this] { AcceptLoop(); });
        return listener->Port();
    }

    // Runs in stages, releasing the mutex before each join so that threads which still need it can
    // finish. A second call returns at once.
    void Stop() {
        {
            std::lock_guard lock(mutex);
            if (!running) {
                return;
            }
            running = false;
            listener->Wake();
        }
        acceptThread.join();
        std::unique_ptr<BrowserResponder> stoppedBrowser;
        {
            std::lock_guard lock(mutex);
            // Moved out under the lock and destroyed outside it.
            stoppedBrowser = std::move(browser);
        }
        stoppedBrowser.reset();
        std::list<std::unique_ptr<Connection>> closing;
        {
            std::lock_guard lock(mutex);
            for (const auto& connection : connections) {
                connection->session->Close();
            }
            // The connections are moved out so their threads are joined with the mutex released;
            // any thread still waiting for it can then get it and end.
            closing.splice(closing.end(), connections);
        }
        for (const auto& connection : closing) {
            connection->thread.join();
        }
        std::lock_guard lock(mutex);
        // Reset only after the accept thread is gone; Port then reports 0.
        listener.reset();
    }
};

SimServer::SimServer() : impl_(std::make_unique<Impl>()) {}

SimServer::~SimServer() = default;

uint16_t SimServer::Start(const std::string& host, uint16_t port) {
    return impl_->Start(host, port);
}

void SimServer::Stop() {
    impl_->Stop();
}

uint16_t SimServer::Port() const {
    std::lock_guard lock(impl_->mutex);
    // 0 before Start and after Stop.
    return impl_->listener ? impl_->listener->Port() : 0;
}

void SimServer::SetLoginTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(impl_->mutex);
    // A negative timeout is clamped to zero, which the header defines as no limit.
    impl_->settings.loginTimeout = std::max(timeout, std::chrono::milliseconds{0});
}

void SimServer::SetTls(const std::string& certificateFile, const std::string& keyFile,
                       Encryption mode) {
    // Built before the lock is taken: a certificate that cannot be used throws and leaves the
    // settings as they were.
    auto context = std::make_shared<const TlsContext>(certificateFile, keyFile);
    std::lock_guard lock(impl_->mutex);
    impl_->settings.tls = std::move(context);
    impl_->settings.encryption = mode == Encryption::Required ? EncryptionSetting::Required
                                                              : EncryptionSetting::Optional;
}

uint16_t SimServer::StartBrowser(uint16_t port, const std::string& instanceName) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->running) {
        throw std::logic_error("start the simulator before its SQL Server Browser");
    }
    // Checked only after the running check, so a stopped simulator reports that error first.
    if (instanceName.empty() || instanceName.size() > 16) {
        throw std::invalid_argument("an instance name has 1 to 16 characters");
    }
    // The previous responder is freed first, so a repeat call asking for the same UDP port does
    // not find it still bound.
    impl_->browser.reset();
    impl_->browser = std::make_unique<BrowserResponder>(
        port, BrowserInstance{kServerName, instanceName, "16.0.1000.6", impl_->listener->Port()});
    return impl_->browser->Port();
}

uint16_t SimServer::BrowserPort() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->browser ? impl_->browser->Port() : 0;
}

std::string SimServer::Command(const std::string& line) {
    // Handled here rather than by the database because only Impl knows the open connections; spid
    // 0 closes every session.
    if (IsFaultDrop(line)) {
        impl_->CloseSessions(0, 0);
        return "ok";
    }
    return impl_->database.Command(line);
}

void SimServer::LoadScenario(const std::string& json) {
    impl_->database.LoadScenario(json);
}

void SimServer::StartDemo() {
    impl_->database.StartDemo();
}

SimDatabase& SimServer::Database() {
    return impl_->database;
}

}  // namespace qsim
