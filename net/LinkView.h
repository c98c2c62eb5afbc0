#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <vector>

#include "net/HostAddress.h"
#include "net/LocalAddresses.h"

namespace corvane::net {

// What a sweep needs to know of the links it sends on: the interfaces (an address of their subnets
// waits for an ARP answer of its own), the addresses a device has already answered ARP for, and how
// many unresolved neighbours the kernel keeps at most. Tests stand their own in for the kernel's.
struct LinkView {
    std::function<std::vector<Ipv4Interface>()> interfaces;
    std::function<std::set<Ipv4>()> resolved;
    std::function<std::size_t()> neighbourLimit;
};

// The kernel's: the interface table, the complete entries of /proc/net/arp, and net.ipv4.neigh's
// gc_thresh3 (1,024 by default; beyond it the kernel drops what it cannot queue).
LinkView SystemLinkView();

// Whether address is a host of a subnet that one of interfaces holds, other than the interface's own
// address and the subnet's broadcast address: a datagram to it waits until a device answers ARP for it,
// or ARP gives up.
bool NeedsArp(Ipv4 address, const std::vector<Ipv4Interface>& interfaces);

}  // namespace corvane::net
