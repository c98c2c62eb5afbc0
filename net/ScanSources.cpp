#include "net/ScanSources.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace corvane::net {

std::vector<ScanSource> ScanSourcesFor(const std::vector<std::string>& addresses,
                                       const std::vector<Ipv4Interface>& table,
                                       const std::vector<std::string>& only) {
    std::vector<ScanSource> sources;
    std::set<std::tuple<std::string, Ipv4, int>> searched;  // interface and subnet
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
            if (searched.insert({entry.name, entry.subnet.Network(), entry.subnet.prefix}).second) {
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
