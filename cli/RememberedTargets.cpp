#include "cli/RememberedTargets.h"

#include <algorithm>

namespace corvane::cli {

void DeclareNoRemembered(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("no-remembered"),
                      QStringLiteral("Leave out the remembered devices beyond a router, which a plain "
                                     "search (no --to, no --interface) asks at their last address.")});
}

SearchGoal SearchGoalOf(const std::vector<net::SearchTarget>& typed, const QCommandLineParser& parser,
                        const DeviceMemory& memory) {
    if (!typed.empty()) {
        return {typed, false};
    }
    if (parser.isSet(QStringLiteral("no-remembered")) || parser.isSet(QStringLiteral("interface"))) {
        return {};
    }
    return SearchGoalOf(typed, memory);
}

SearchGoal SearchGoalOf(const std::vector<net::SearchTarget>& typed, const DeviceMemory& memory) {
    if (!typed.empty()) {
        return {typed, false};
    }
    SearchGoal goal;
    // Remembered addresses are never looked up, and one that no longer reads as an address is passed
    // over: the memory must not make a search fail.
    const net::HostLookup noLookup = [](const std::string&) { return std::optional<net::Ipv4>(); };
    std::size_t addresses = 0;
    for (const std::string& address : memory.Known().AddressesBeyondRouters()) {
        if (addresses >= net::MaxSearchAddresses) {
            break;
        }
        try {
            for (net::SearchTarget& target : net::ReadTargets({address}, noLookup)) {
                addresses += target.addresses.size();
                goal.targets.push_back(std::move(target));
            }
        } catch (const net::TargetRefused&) {
        }
    }
    return goal;
}

std::string TargetFor(const std::string& address, const std::vector<net::SearchTarget>& targets,
                      const std::vector<net::Ipv4Interface>& up) {
    if (targets.empty() || OnLocalSubnet(address, up)) {
        return {};
    }
    const std::optional<net::Ipv4> ip = net::ParseDottedQuad(address);
    const auto holder = std::find_if(targets.begin(), targets.end(), [&](const net::SearchTarget& target) {
        return ip &&
               std::find(target.addresses.begin(), target.addresses.end(), *ip) != target.addresses.end();
    });
    return holder != targets.end() ? holder->typed : targets.front().typed;
}

}  // namespace corvane::cli
