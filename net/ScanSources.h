#pragma once

#include <string>
#include <vector>

#include "net/LocalAddresses.h"

namespace corvane::net {

// One way a search's broadcast leaves: out of one interface, for one subnet it holds, from the first of
// its addresses there. The other addresses of that subnet on the interface reach the same devices, so
// they send nothing of their own.
struct ScanSource {
    std::string interfaceName;  // empty when no interface of the table holds the address
    std::string address;        // dotted: the broadcast's source address
    int ifindex = 0;            // the interface it is sent out of; 0 leaves the choice to the kernel
};

// The sources for the local addresses listed (in their order), each named by the interfaces of table
// that hold it and carry a broadcast: one per interface and subnet, so an address held by two
// interfaces is a source on each. With only given, interfaces of other names are left out. An address
// that no interface holds is a source of its own, unnamed, once.
std::vector<ScanSource> ScanSourcesFor(const std::vector<std::string>& addresses,
                                       const std::vector<Ipv4Interface>& table,
                                       const std::vector<std::string>& only = {});

}  // namespace corvane::net
