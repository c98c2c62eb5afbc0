#pragma once
// A neighbour probe: an ARP request for an address on one interface, and whether its owner answers.
// Nothing of Corvane's protocol goes out; a raw packet socket needs root.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "net/Ipv4.h"

namespace corvane::cli::reach {

struct NeighbourQuestion {
    std::string interface;
    net::Ipv4 local;  // the interface's address
    net::Ipv4 address;
};

// For each question, whether an ARP answer came within wait; none for all when the probe could not be
// made (no root), with why set.
std::optional<std::vector<bool>> ProbeNeighbours(const std::vector<NeighbourQuestion>& questions,
                                                 std::chrono::milliseconds wait, std::string& why);

}  // namespace corvane::cli::reach
