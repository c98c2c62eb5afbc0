#include "net/HostAddress.h"

#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <array>
#include <cstring>
#include <memory>
#include <ostream>

#include "net/SocketError.h"

namespace corvane::net {

std::optional<Ipv4> ParseDottedQuad(std::string_view text) {
    std::uint32_t number = 0;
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
        while (position < text.size() && digits < 4 && text[position] >= '0' && text[position] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return std::nullopt;
        }
        number = (number << 8) | value;
    }
    if (position != text.size()) {
        return std::nullopt;
    }
    return Ipv4(number);
}

namespace {

// The decimal digits of every octet, worked out once: the endpoint names the sender of every datagram
// it receives, and inet_ntop would format each address through printf.
struct OctetText {
    std::array<char, 3> digits{};
    std::uint8_t length = 0;
};

constexpr std::array<OctetText, 256> OctetTexts = [] {
    std::array<OctetText, 256> texts{};
    for (unsigned value = 0; value < texts.size(); ++value) {
        OctetText& text = texts[value];
        if (value >= 100) {
            text.digits[text.length++] = static_cast<char>('0' + value / 100);
        }
        if (value >= 10) {
            text.digits[text.length++] = static_cast<char>('0' + value / 10 % 10);
        }
        text.digits[text.length++] = static_cast<char>('0' + value % 10);
    }
    return texts;
}();

}  // namespace

std::string DottedText(Ipv4 address) {
    // Each octet's three digit bytes are copied whole and a dot follows its own digits; the last dot is
    // left off. At 15 characters at most, the text needs no allocation.
    std::array<char, 16> text;
    std::size_t length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const OctetText& octet = OctetTexts[(address.Number() >> shift) & 0xFFU];
        text[length] = octet.digits[0];
        text[length + 1] = octet.digits[1];
        text[length + 2] = octet.digits[2];
        length += octet.length;
        text[length++] = '.';
    }
    return std::string(text.data(), length - 1);
}

std::ostream& operator<<(std::ostream& out, Ipv4 address) {
    return out << DottedText(address);
}

Ipv4 ResolveHost(const std::string& host) {
    if (host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0) {
        return Ipv4::Loopback();
    }
    if (const auto dotted = ParseDottedQuad(host)) {
        return *dotted;
    }
    // A name cut short by a NUL byte would look up another host.
    if (host.empty() || host.find('\0') != std::string::npos) {
        throw SocketError::HostNotFound();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        throw SocketError::HostNotFound();
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    return Ipv4::FromNetwork(address.sin_addr.s_addr);
}

}  // namespace corvane::net
