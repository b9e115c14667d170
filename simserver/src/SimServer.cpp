#include "simserver/SimServer.h"

#include <atomic>
#include <cctype>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "model/SimDatabase.h"
#include "net/TcpListener.h"
#include "tds/ClientSession.h"

namespace qsim {
namespace {

// The name the simulated server gives in its messages.
constexpr const char* kServerName = "QUENVARSIM";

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
        std::atomic<bool> finished{false};
    };

    SimDatabase database;
    std::mutex mutex;  // guards listener, connections, running
    std::unique_ptr<TcpListener> listener;
    std::thread acceptThread;
    std::list<std::unique_ptr<Connection>> connections;
    bool running = false;

    Impl() {
        database.SetSessionEndHandler([this](int16_t spid) { CloseSessions(spid); });
    }

    ~Impl() {
        Stop();
        database.SetSessionEndHandler([](int16_t) {});
    }

    void AcceptLoop() {
        while (auto socket = listener->Accept()) {
            std::lock_guard lock(mutex);
            JoinFinished();
            if (!running) {
                break;
            }
            auto connection = std::make_unique<Connection>();
            connection->session =
                std::make_unique<ClientSession>(std::move(*socket), database, kServerName);
            Connection* raw = connection.get();
            connection->thread = std::thread([raw] {
                raw->session->Run();
                raw->finished = true;
            });
            connections.push_back(std::move(connection));
        }
    }

    // Joins the threads of connections that ended (mutex held): a long-running simulator sees
    // many short connections.
    void JoinFinished() {
        for (auto it = connections.begin(); it != connections.end();) {
            if ((*it)->finished) {
                (*it)->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    void CloseSessions(int16_t spid) {
        std::lock_guard lock(mutex);
        for (const auto& connection : connections) {
            if (spid == 0 || connection->session->Spid() == spid) {
                connection->session->Close();
            }
        }
    }

    uint16_t Start(const std::string& host, uint16_t port) {
        std::lock_guard lock(mutex);
        if (running) {
            throw std::logic_error("the simulator is running already");
        }
        listener = std::make_unique<TcpListener>(host, port);
        running = true;
        acceptThread = std::thread([this] { AcceptLoop(); });
        return listener->Port();
    }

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
        std::list<std::unique_ptr<Connection>> closing;
        {
            std::lock_guard lock(mutex);
            for (const auto& connection : connections) {
                connection->session->Close();
            }
            closing.splice(closing.end(), connections);
        }
        for (const auto& connection : closing) {
            connection->thread.join();
        }
        std::lock_guard lock(mutex);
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
    return impl_->listener ? impl_->listener->Port() : 0;
}

std::string SimServer::Command(const std::string& line) {
    if (IsFaultDrop(line)) {
        impl_->CloseSessions(0);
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
