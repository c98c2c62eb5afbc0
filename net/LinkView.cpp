#include "net/LinkView.h"

#include <fstream>

#include "net/NeighbourTable.h"

namespace corvane::net {
namespace {

std::size_t NeighbourTableLimit() {
    std::ifstream file("/proc/sys/net/ipv4/neigh/default/gc_thresh3");
    std::size_t limit = 0;
    if (!(file >> limit) || limit == 0) {
        return 1024;  // the kernel's default
    }
    return limit;
}

std::set<Ipv4> ResolvedNeighbours() {
    std::set<Ipv4> resolved;
    for (const Neighbour& neighbour : ReadNeighbourTable()) {
        if (const std::optional<Ipv4> address = ParseDottedQuad(neighbour.address)) {
            resolved.insert(*address);
        }
    }
    return resolved;
}

}  // namespace

LinkView SystemLinkView() {
    return {&GetLocalIPv4Interfaces, &ResolvedNeighbours, &NeighbourTableLimit};
}

bool NeedsArp(Ipv4 address, const std::vector<Ipv4Interface>& interfaces) {
    for (const Ipv4Interface& entry : interfaces) {
        const Ipv4Subnet& subnet = entry.subnet;
        if (entry.pointToPoint || subnet.prefix >= 31 || !subnet.Contains(address)) {
            continue;
        }
        if (address != subnet.address && address != subnet.Network() && address != subnet.Broadcast()) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane::net
