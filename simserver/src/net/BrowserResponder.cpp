/*
 * Answers SQL Server Browser requests on a loopback UDP socket from a background thread. The
 * constructor binds the socket, creates a non-blocking wake pipe and starts Serve. Serve polls
 * both descriptors, hands each datagram to the static Answer and sends any reply back to the
 * sender. The destructor writes to the pipe, which makes Serve return, and then joins the thread.
 * Answer depends only on the request bytes and the instance description.
 */
#include "net/BrowserResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qsim {
namespace {

constexpr uint8_t kClientBroadcastEx = 0x02;
constexpr uint8_t kClientUnicastEx = 0x03;
constexpr uint8_t kClientUnicastInstance = 0x04;
constexpr uint8_t kServerResponse = 0x05;
// CLNT_UCAST_INST carries at most 32 bytes of instance name and its NUL.
constexpr size_t kMaxInstanceRequest = 1 + 32;

// errno is read when the error is built, so it must be created right after the failing call,
// before anything else can change errno.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Names are compared byte by byte through std::tolower, so names that differ only in letter case
// match, and names of different lengths never do.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<uint8_t> ServerResponse(const BrowserInstance& instance) {
    // The text has no terminating NUL and always reports IsClustered as No.
    const std::string text = "ServerName;" + instance.serverName + ";InstanceName;" +
                             instance.instanceName + ";IsClustered;No;Version;" +
                             instance.version + ";tcp;" + std::to_string(instance.tcpPort) +
                             ";;";
    std::vector<uint8_t> datagram(3 + text.size());
    datagram[0] = kServerResponse;
    // The text length is stored low byte first, so a 300-byte text gives 0x2C and then 0x01.
    datagram[1] = static_cast<uint8_t>(text.size());
    datagram[2] = static_cast<uint8_t>(text.size() >> 8);
    std::copy(text.begin(), text.end(), datagram.begin() + 3);
    return datagram;
}

}  // namespace

std::optional<std::vector<uint8_t>> BrowserResponder::Answer(std::span<const uint8_t> request,
                                                             const BrowserInstance& instance) {
    // An empty datagram has no type byte and gets no answer.
    if (request.empty()) {
        return std::nullopt;
    }
    switch (request[0]) {
        case kClientBroadcastEx:
        case kClientUnicastEx:
            return ServerResponse(instance);
        case kClientUnicastInstance: {
            // Counting the type byte, an accepted request is at most 34 bytes; a longer one is
            // dropped unanswered.
            if (request.size() > kMaxInstanceRequest + 1) {
                return std::nullopt;
            }
            // The name runs to the first NUL, or to the end of the datagram when there is none.
            const auto end = std::find(request.begin() + 1, request.end(), uint8_t{0});
            const std::string name(request.begin() + 1, end);
            if (!SameName(name, instance.instanceName)) {
                return std::nullopt;
            }
            return ServerResponse(instance);
        }
        default:
            return std::nullopt;
    }
}

BrowserResponder::BrowserResponder(uint16_t port, BrowserInstance instance)
    : instance_(std::move(instance)) {
    // SOCK_CLOEXEC keeps the socket out of child processes started with exec.
    socket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket_.Valid()) {
        throw SystemError("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Because it binds only the loopback address, the responder can be reached from this machine
    // alone.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw SystemError("cannot answer SQL Server Browser requests on 127.0.0.1:" +
                          std::to_string(port) + " (UDP)");
    }
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, and getsockname reads it back for Port().
    if (::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw SystemError("getsockname");
    }
    port_ = ntohs(address.sin_port);
    int pipeFds[2];
    // The pipe is the stop signal: the destructor writes one byte so that poll in Serve returns.
    // The pipe is non-blocking so that this write cannot hang.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw SystemError("pipe");
    }
    wakeRead_.Reset(pipeFds[0]);
    wakeWrite_.Reset(pipeFds[1]);
    // The thread is started last, once the socket, the pipe and the port are set, because Serve
    // uses them at once.
    thread_ = std::thread([this] { Serve(); });
}

BrowserResponder::~BrowserResponder() {
    const char byte = 1;
    // The byte's only role is to make the wake end of the pipe readable for Serve.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.Get(), &byte, 1);
    thread_.join();
}

void BrowserResponder::Serve() {
    for (;;) {
        pollfd fds[2] = {{wakeRead_.Get(), POLLIN, 0}, {socket_.Get(), POLLIN, 0}};
        // poll waits with no timeout; an interruption by a signal retries, and any other poll
        // error ends the thread.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The wake descriptor is checked first, so stopping wins over a pending request.
        if (fds[0].revents != 0) {
            return;
        }
        if (fds[1].revents == 0) {
            continue;
        }
        uint8_t request[2048];
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        // MSG_DONTWAIT keeps a readiness report that turns out empty from blocking the thread; a
        // datagram longer than the buffer arrives cut to 2048 bytes.
        const ssize_t n = ::recvfrom(socket_.Get(), request, sizeof request, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (n <= 0) {
            continue;
        }
        // The reply goes back to the address the request came from, and a failed send is ignored.
        if (const auto answer = Answer({request, static_cast<size_t>(n)}, instance_)) {
            ::sendto(socket_.Get(), answer->data(), answer->size(), MSG_DONTWAIT,
                     reinterpret_cast<sockaddr*>(&peer), peerLength);
        }
    }
}

}  // namespace qsim
