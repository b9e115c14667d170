/*
 * Owns a listening TCP socket bound to the loopback address and a non-blocking pipe used as a wake
 * signal. Accept waits on both and returns either a new connection or nullopt once Wake has
 * written to the pipe. Callers with their own poll loop use Descriptor, WakeDescriptor and
 * TryAccept instead. Nothing reads the pipe, so after one Wake the wake descriptor stays readable
 * for good.
 */
#include "net/TcpListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qsim {
namespace {

// The error is built right after the failing call, so errno still describes that call.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

TcpListener::TcpListener(const std::string& host, uint16_t port) {
    // This is an exact text match, so "localhost" or any other spelling of the address is refused
    // too.
    if (host != "127.0.0.1") {
        throw std::runtime_error("refusing to listen on '" + host +
                                 "': the simulator listens on 127.0.0.1 only");
    }
    socket_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_.Valid()) {
        throw SystemError("socket");
    }
    // SO_REUSEADDR lets a restarted simulator bind a port still held by closed connections in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(socket_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw SystemError("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    if (::listen(socket_.Get(), SOMAXCONN) != 0) {
        throw SystemError("listen");
    }
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, and getsockname reads back the one that was bound.
    if (::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw SystemError("getsockname");
    }
    port_ = ntohs(address.sin_port);

    int pipeFds[2];
    // The pipe is non-blocking, so Wake never blocks even if it is called many times and the pipe
    // fills.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw SystemError("pipe");
    }
    wakeRead_.Reset(pipeFds[0]);
    wakeWrite_.Reset(pipeFds[1]);
}

std::optional<UniqueFd> TcpListener::Accept() {
    for (;;) {
        pollfd fds[2] = {{socket_.Get(), POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError("poll");
        }
        // Wake is checked before the socket, so it wins over a waiting connection.
        if (fds[1].revents != 0) {
            return std::nullopt;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        UniqueFd client = TryAccept();
        if (client.Valid()) {
            return client;
        }
        // These errors leave the connection queued, so the listening socket would report readiness
        // again at once.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors: wait a little (or for Wake) instead of spinning on poll.
            pollfd wake{wakeRead_.Get(), POLLIN, 0};
            if (::poll(&wake, 1, 100) > 0) {
                return std::nullopt;
            }
        }
        // Other errors (the client reset before accept) concern that client only.
    }
}

UniqueFd TcpListener::TryAccept() {
    // No peer address is asked for, and SOCK_CLOEXEC keeps the connection out of child processes.
    UniqueFd client(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.Valid()) {
        // TCP_NODELAY sends each short reply at once instead of holding it back to combine with
        // later data.
        const int on = 1;
        ::setsockopt(client.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return client;
}

void TcpListener::Wake() {
    const char byte = 1;
    // The byte is never read, so every later Accept and any poll on WakeDescriptor sees the pipe
    // readable. A failed write on a full pipe changes nothing, because the pipe is already
    // readable then.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.Get(), &byte, 1);
}

}  // namespace qsim
