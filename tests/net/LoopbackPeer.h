/*
 * Gives a test one bound IPv4 UDP socket that lives exactly as long as its object. The constructor
 * binds it, and SendTo and Receive both work on that same descriptor, so whatever answers the
 * sender's port can be picked up with Receive. Failures to bind or send throw, while a receive
 * that gets nothing returns an empty optional for the test to check.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

// A plain UDP socket on the other side of the endpoint under test: it sends datagrams to the endpoint
// and receives what the endpoint sends, with the sender's port.
class LoopbackPeer {
  public:
    struct Datagram {
        std::string bytes;
        std::string fromIp;
        std::uint16_t fromPort = 0;
    };

    // Port 0 lets the kernel pick a free port, which is enough for a peer that only sends. A test
    // that has to be reached passes a fixed port.
    explicit LoopbackPeer(const std::string& ip = "127.0.0.1", std::uint16_t port = 0)
        : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const sockaddr_in local = Address(ip, port);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            throw std::runtime_error("cannot bind the peer socket to " + ip + ":" + std::to_string(port));
        }
    }
    ~LoopbackPeer() { close(fd_); }
    // A copy would close the same descriptor a second time.
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    void SendTo(const std::string& ip, std::uint16_t port, const std::string& bytes) const {
        const sockaddr_in to = Address(ip, port);
        const auto sent =
            sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // A failed send returns -1, which equals no size, and an empty datagram returns 0, which
        // equals its size and counts as sent.
        if (sent != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("the peer could not send " + std::to_string(bytes.size()) + " bytes");
        }
    }

    // Waits at most timeoutMs for one datagram.
    std::optional<Datagram> Receive(int timeoutMs = 5000) const {
        pollfd watch{fd_, POLLIN, 0};
        // A timeout gives 0 and an error -1; both end as no datagram.
        if (poll(&watch, 1, timeoutMs) != 1) {
            return std::nullopt;
        }
        // Larger than the 65507 bytes a UDP datagram can carry over IPv4, so nothing is cut off.
        std::vector<char> buffer(65536);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const auto size =
            recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        // Size 0 is an empty datagram and is returned as one.
        if (size < 0) {
            return std::nullopt;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        return Datagram{std::string(buffer.data(), static_cast<std::size_t>(size)), text,
                        ntohs(from.sin_port)};
    }

  private:
    // The ip must be a dotted quad, as inet_pton looks up no host names.
    static sockaddr_in Address(const std::string& ip, std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
        return address;
    }

    int fd_;
};

}  // namespace corvane::testing
