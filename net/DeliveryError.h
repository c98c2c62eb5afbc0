#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/Ipv4.h"

namespace corvane::net {

// What the kernel learnt of a datagram this host sent and could not deliver: an ICMP error from a router
// on the way or from the destination itself, or this host's own finding (it sends itself a "host
// unreachable" when no neighbour answers ARP for the next hop).
struct DeliveryError {
    Ipv4 destination;  // where the datagram was going
    std::uint16_t port = 0;
    int error = 0;      // the errno the kernel gives it: EHOSTUNREACH, ENETUNREACH, ECONNREFUSED, ...
    bool icmp = false;  // told by an ICMP message; otherwise an error of this host's own sending
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    Ipv4 reporter;  // the ICMP message's sender: a router, the destination or this host; 0.0.0.0 for none
    // The start of the datagram as the message quotes it: a request's token where the quote is long
    // enough (a router may quote no more than the UDP header).
    std::string quote;

    static constexpr std::size_t QuoteKept = 64;
};

// Told of each error read from a socket's error queue.
using DeliveryErrorWatcher = std::function<void(const DeliveryError&)>;

// The ICMP message's meaning in the words of its standard ("host unreachable", "port unreachable"), or
// "type T, code C" for one without a name.
std::string IcmpMeaning(std::uint8_t type, std::uint8_t code);

// Whether the datagram quoted is the request with this token, as far as the quote goes: an empty quote
// may be of any.
bool QuoteMayBeOf(std::string_view quote, std::string_view token);

}  // namespace corvane::net
