#include "net/DeliveryError.h"

#include <array>

#include "protocol/ControlBytes.h"

namespace corvane::net {
namespace {

constexpr std::uint8_t DestinationUnreachable = 3;
constexpr std::uint8_t TimeExceeded = 11;
constexpr std::uint8_t ParameterProblem = 12;

// The codes of "destination unreachable", in order (RFC 792, 1122 and 1812).
constexpr std::array<std::string_view, 16> UnreachableCodes = {
    "network unreachable",
    "host unreachable",
    "protocol unreachable",
    "port unreachable",
    "fragmentation needed",
    "source route failed",
    "destination network unknown",
    "destination host unknown",
    "source host isolated",
    "network administratively prohibited",
    "host administratively prohibited",
    "network unreachable for type of service",
    "host unreachable for type of service",
    "communication administratively prohibited",
    "host precedence violation",
    "precedence cutoff in effect",
};

}  // namespace

std::string IcmpMeaning(std::uint8_t type, std::uint8_t code) {
    if (type == DestinationUnreachable && code < UnreachableCodes.size()) {
        return std::string(UnreachableCodes[code]);
    }
    if (type == TimeExceeded) {
        return code == 0 ? "time to live exceeded in transit" : "fragment reassembly time exceeded";
    }
    if (type == ParameterProblem) {
        return "parameter problem";
    }
    return "type " + std::to_string(type) + ", code " + std::to_string(code);
}

bool QuoteMayBeOf(std::string_view quote, std::string_view token) {
    if (quote.empty()) {
        return true;
    }
    // As much of the token as the quote holds.
    const std::string_view quoted = quote.substr(1, token.size());
    return quote.front() == protocol::ENQ && quoted == token.substr(0, quoted.size());
}

}  // namespace corvane::net
