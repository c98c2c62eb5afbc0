#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/DeviceInfo.h"
#include "net/Endpoint.h"
#include "net/Ipv4Subnet.h"

namespace corvane::net {

// One IPv4 address of an interface that is up, as the interface table gives it.
struct Ipv4Interface {
    std::string name;       // "eth0"
    std::string address;    // dotted, as the search's sources and the reports name it
    std::string broadcast;  // dotted; empty when the interface has none of its own
    Ipv4Subnet subnet;      // the address and the netmask's prefix
    // Whether a broadcast can leave by it. Point-to-point links (tunnels, PPP, VPNs) have no broadcast
    // flag: a VPN may even refuse the datagram, so a search does not go out of them.
    bool carriesBroadcast = true;
    bool pointToPoint = false;
    int index = 0;  // the kernel's interface index; 0 when unknown
};

// The IPv4 addresses of the interfaces that are up, loopback excluded, in the order of the interface
// table. Empty when there are none or the table cannot be read.
std::vector<Ipv4Interface> GetLocalIPv4Interfaces();

// The addresses that a search goes out of, as dotted-decimal texts: those of the interfaces that carry
// a broadcast, in table order.
std::vector<std::string> GetLocalIPv4List();

// Who sent a datagram and the link it came in on, as the device table keeps it, the interface named.
model::THeardFrom HeardFrom(const Sender& sender);

// The name of the interface with that index ("eth0"), or empty when there is none (any more).
std::string InterfaceNameOf(int index);

// The local address the kernel's routing would send from to reach address (dotted), or none when no
// route leads there. Asks the routing table only: nothing is sent.
std::optional<std::string> LocalAddressTowards(const std::string& address);

// Whether the interface of that name is the loopback, which no search goes out of (and which
// GetLocalIPv4Interfaces leaves out).
bool IsLoopbackInterface(const std::string& name);

}  // namespace corvane::net
