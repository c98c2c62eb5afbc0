#include "net/ScanSources.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "net/HostAddress.h"

namespace corvane::net {
namespace {

// The subnet an interface's address is in, as the address with its host part cleared.
Ipv4 SubnetOf(const Ipv4Interface& entry) {
    const std::optional<Ipv4> address = ParseDottedQuad(entry.address);
    const std::optional<Ipv4> mask = ParseDottedQuad(entry.netmask);
    return address ? *address & mask.value_or(0xFFFFFFFFu) : 0;
}

}  // namespace

std::vector<ScanSource> ScanSourcesFor(const std::vector<std::string>& addresses,
                                       const std::vector<Ipv4Interface>& table,
                                       const std::vector<std::string>& only) {
    std::vector<ScanSource> sources;
    std::set<std::pair<std::string, Ipv4>> searched;  // interface and subnet
    std::set<std::string> unnamed;
    for (const std::string& address : addresses) {
        bool held = false;
        for (const Ipv4Interface& entry : table) {
            if (entry.address != address || !entry.carriesBroadcast) {
                continue;
            }
            if (!only.empty() && std::find(only.begin(), only.end(), entry.name) == only.end()) {
                continue;
            }
            held = true;
            if (searched.insert({entry.name, SubnetOf(entry)}).second) {
                sources.push_back({entry.name, address, entry.index});
            }
        }
        if (!held && only.empty() && unnamed.insert(address).second) {
            sources.push_back({{}, address, 0});
        }
    }
    return sources;
}

}  // namespace corvane::net
