/*
 * Runs a newline-delimited text protocol for local clients on one background thread. The thread
 * polls the listener's wake descriptor, the listening socket and every client socket. It appends
 * received bytes to that client's pending buffer and answers each complete line with the handler's
 * result. The destructor calls Wake and then joins the thread; the client list lives inside Serve,
 * so returning from Serve closes every client socket. The handler runs on this thread, so a slow
 * answer holds up every client.
 */
#include "net/ControlPort.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <list>
#include <vector>

namespace qsim {
namespace {

// A client whose pending text grows past this many bytes without a newline is dropped.
constexpr size_t kMaxLineLength = 1 << 20;

struct ControlClient {
    UniqueFd socket;
    std::string pending;
};

// The loop continues across partial sends. MSG_NOSIGNAL turns a closed peer into an error return
// instead of SIGPIPE, and with the send timeout a blocked send also returns an error; after
// either, the caller drops the client.
bool SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A handler exception becomes an "error " line for that client instead of ending the serving
// thread.
std::string ControlPort::Answer(const std::string& line) {
    try {
        return handler_(line);
    } catch (const std::exception& e) {
        return std::string("error ") + e.what();
    }
}

ControlPort::ControlPort(const std::string& host, uint16_t port, Handler handler)
    : listener_(host, port), handler_(std::move(handler)), thread_([this] { Serve(); }) {}

ControlPort::~ControlPort() {
    listener_.Wake();
    thread_.join();
}

void ControlPort::Serve() {
    std::list<ControlClient> clients;
    for (;;) {
        // The descriptor list is rebuilt on each pass, and from index 2 on it lines up with
        // clients in list order.
        std::vector<pollfd> fds = {{listener_.WakeDescriptor(), POLLIN, 0},
                                   {listener_.Descriptor(), POLLIN, 0}};
        for (const ControlClient& client : clients) {
            fds.push_back({client.socket.Get(), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        if (fds[1].revents != 0) {
            if (UniqueFd socket = listener_.TryAccept(); socket.Valid()) {
                timeval timeout{5, 0};  // a client that stops reading cannot stall the port
                ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
                // A client accepted on this pass has no entry in fds yet, so the index check below
                // skips it until the next pass.
                clients.push_back({std::move(socket), {}});
            }
        }
        size_t index = 2;
        for (auto it = clients.begin(); it != clients.end(); ++index) {
            if (index >= fds.size() || fds[index].revents == 0) {
                ++it;
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(it->socket.Get(), buffer, sizeof buffer, 0);
            // End of stream (0) and any error other than EINTR drop the client.
            bool keep = n > 0 || (n < 0 && errno == EINTR);
            if (n > 0) {
                it->pending.append(buffer, static_cast<size_t>(n));
                for (size_t end; keep && (end = it->pending.find('\n')) != std::string::npos;) {
                    std::string line = it->pending.substr(0, end);
                    it->pending.erase(0, end + 1);
                    // One trailing CR is removed so that clients sending CRLF work, and empty
                    // lines get no answer.
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    if (!line.empty()) {
                        keep = SendAll(it->socket.Get(), Answer(line) + "\n");
                    }
                }
                keep = keep && it->pending.size() <= kMaxLineLength;
            }
            // The index advances with every client, whether kept or erased, so it stays aligned
            // with fds.
            it = keep ? std::next(it) : clients.erase(it);
        }
    }
}

}  // namespace qsim
