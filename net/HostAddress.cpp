/*
 * Turns the text of a destination into an IPv4 address in network byte order, and back into text.
 * ResolveHost tries the readings that need no lookup first, localhost and then ParseDottedQuad,
 * and only then asks the system resolver, which may block. No state is kept between calls.
 */
#include "net/HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstring>
#include <memory>

#include "net/SocketError.h"

namespace corvane::net {

std::optional<Ipv4> ParseDottedQuad(std::string_view text) {
    std::uint32_t hostOrder = 0;
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (position >= text.size() || text[position] != '.') {
                return std::nullopt;
            }
            ++position;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // Up to four digits are read so that "1234" fails the digit test below; value stays at
        // most 9999 and cannot overflow.
        while (position < text.size() && digits < 4 && text[position] >= '0' && text[position] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return std::nullopt;
        }
        hostOrder = (hostOrder << 8) | value;
    }
    if (position != text.size()) {
        return std::nullopt;
    }
    return htonl(hostOrder);
}

std::string DottedText(Ipv4 address) {
    in_addr raw{};
    raw.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

Ipv4 ResolveHost(const std::string& host) {
    if (host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0) {
        return htonl(INADDR_LOOPBACK);
    }
    if (const auto dotted = ParseDottedQuad(host)) {
        return *dotted;
    }
    // A name cut short by a NUL byte would look up another host.
    if (host.empty() || host.find('\0') != std::string::npos) {
        throw SocketError::HostNotFound();
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes copying ai_addr into a sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        throw SocketError::HostNotFound();
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    return address.sin_addr.s_addr;
}

}  // namespace corvane::net
