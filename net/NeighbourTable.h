#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::net {

// One complete entry of the kernel's IPv4 neighbour table (ARP): who answers for an address on a link.
struct Neighbour {
    std::string address;  // dotted
    std::string mac;      // as protocol::MacText writes it
    std::string device;   // the interface, "eth0"
};

// The complete entries of /proc/net/arp's text; incomplete and malformed lines are left out.
std::vector<Neighbour> ParseNeighbourTable(const std::string& text);
// The table as the kernel has it now; empty when it cannot be read.
std::vector<Neighbour> ReadNeighbourTable();

// The MAC of the device at address on interface device, when the table has one that is the device's own:
// a MAC that answers for other addresses as well belongs to a router or a proxy, not to that device.
std::optional<std::string> OwnMac(const std::vector<Neighbour>& table, const std::string& address,
                                  const std::string& device);

}  // namespace corvane::net
