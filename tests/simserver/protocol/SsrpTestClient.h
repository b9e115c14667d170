#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qsim::test {

// A SQL Server Browser (SSRP) client over UDP on loopback: sends one request, waits for one
// answer.
class SsrpTestClient {
public:
    SsrpTestClient() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            throw std::runtime_error("SSRP client: no socket");
        }
    }
    ~SsrpTestClient() { ::close(fd_); }
    SsrpTestClient(const SsrpTestClient&) = delete;
    SsrpTestClient& operator=(const SsrpTestClient&) = delete;

    // The answer's datagram, or nullopt when none came within the timeout.
    std::optional<std::vector<uint8_t>> Ask(uint16_t port, const std::vector<uint8_t>& request,
                                            std::chrono::milliseconds timeout) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::sendto(fd_, request.data(), request.size(), 0,
                     reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
            throw std::runtime_error("SSRP client: send failed");
        }
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0) {
            return std::nullopt;
        }
        std::vector<uint8_t> answer(65536);
        const ssize_t n = ::recv(fd_, answer.data(), answer.size(), 0);
        if (n < 0) {
            return std::nullopt;
        }
        answer.resize(static_cast<size_t>(n));
        return answer;
    }

    // CLNT_UCAST_EX: one byte 0x03.
    static std::vector<uint8_t> UnicastEx() { return {0x03}; }
    // CLNT_UCAST_INST: 0x04, the instance name, NUL.
    static std::vector<uint8_t> UnicastInstance(const std::string& name) {
        std::vector<uint8_t> request;
        request.reserve(name.size() + 2);
        request.push_back(0x04);
        for (char c : name)
            request.push_back(static_cast<uint8_t>(c));
        request.push_back(0);
        return request;
    }
    // The text of an SVR_RESP (0x05, length LE, text); empty when the datagram is not one or
    // its length does not match.
    static std::string ResponseText(const std::vector<uint8_t>& datagram) {
        if (datagram.size() < 3 || datagram[0] != 0x05) {
            return {};
        }
        const size_t length = datagram[1] | (datagram[2] << 8);
        if (datagram.size() != 3 + length) {
            return {};
        }
        return std::string(datagram.begin() + 3, datagram.end());
    }

private:
    int fd_ = -1;
};

}  // namespace qsim::test
