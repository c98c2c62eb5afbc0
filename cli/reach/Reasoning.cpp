#include "cli/reach/Reasoning.h"

#include <algorithm>

#include "net/HostAddress.h"
#include "net/Ipv4Subnet.h"

namespace corvane::cli::reach {
namespace {

bool Refused(const Lookup& lookup) {
    return !lookup.ok || lookup.type == "unreachable" || lookup.type == "blackhole" ||
           lookup.type == "prohibit" || lookup.type == "throw";
}

bool BuiltInTable(const std::string& table) {
    return table == "main" || table == "local" || table == "default";
}

// The route that the text names for lookup: the table's route for it out of its interface.
std::string RouteOf(const RoutingFacts& facts, net::Ipv4 address, const Lookup& lookup) {
    const Route* route = MatchingRoute(facts, lookup.table, address, lookup.dev);
    if (route) {
        return RouteText(*route);
    }
    std::string text = lookup.type == "unicast" ? std::string() : lookup.type + " ";
    text += Dotted(address);
    if (!lookup.gateway.IsAny()) {
        text += " via " + Dotted(lookup.gateway);
    }
    if (!lookup.dev.empty()) {
        text += " dev " + lookup.dev;
    }
    return lookup.table == "main" ? text : text + " table " + lookup.table;
}

std::string HostRoute(const Interface& interface, net::Ipv4 address) {
    return "ip route add " + Dotted(address) + " dev " + interface.name;
}

std::string KeepHostRoute(const Interface& interface, net::Ipv4 address) {
    return "to keep it after a reboot: nmcli connection modify CONNECTION +ipv4.routes \"" + Dotted(address) +
           "/32\" (NetworkManager), or \"up " + HostRoute(interface, address) + "\" under " + interface.name +
           " in /etc/network/interfaces";
}

// The best route of main for address, whichever interface it leaves by.
const Route* MainRoute(const RoutingFacts& facts, net::Ipv4 address) {
    return MatchingRoute(facts, "main", address, {});
}

// The fix that sends the device's traffic out of interface again, keeping every route there is: a
// rule before the one that captured it, a host route where main does not lead there.
void MendRoute(Judgement& judgement, const Interface& interface, net::Ipv4 address, const Lookup& lookup,
               const RoutingFacts& facts) {
    const Rule* rule = BuiltInTable(lookup.table) ? nullptr : RuleInto(facts, lookup.table);
    if (rule) {
        const int priority = std::max(1, rule->priority - 1);
        const std::string to =
            OnSubnet(interface, address) ? SubnetText(interface.address, interface.prefix) : Dotted(address);
        judgement.route =
            "rule " + std::to_string(rule->priority) + " (" + rule->text + "), then " + judgement.route;
        judgement.fix.push_back("ip rule add to " + to + " lookup main priority " + std::to_string(priority));
        judgement.keep.push_back(
            "to keep it, add it where the rule " + std::to_string(rule->priority) +
            " is made (wg-quick: a PostUp line; NetworkManager: nmcli connection modify CONNECTION "
            "+ipv4.routing-rules \"priority " +
            std::to_string(priority) + " to " + to + " table 254\")");
        const Route* main = MainRoute(facts, address);
        if (main && main->dev == interface.name && main->gateway.IsAny()) {
            return;  // main leads there already
        }
    }
    judgement.fix.push_back(HostRoute(interface, address));
    judgement.keep.push_back(KeepHostRoute(interface, address));
}

}  // namespace

int RoutingFacts::RpFilterOf(const std::string& dev) const {
    for (const auto& [name, value] : rpFilter) {
        if (name == dev) {
            return std::max(rpFilterAll, value);
        }
    }
    return rpFilterAll;
}

std::string Dotted(net::Ipv4 address) {
    return net::DottedText(address);
}

std::string SubnetText(net::Ipv4 address, int prefix) {
    return Dotted(net::Ipv4Subnet{address, prefix}.Network()) + '/' + std::to_string(prefix);
}

bool OnSubnet(const Interface& interface, net::Ipv4 address) {
    return net::Ipv4Subnet{interface.address, interface.prefix}.Contains(address);
}

const Route* MatchingRoute(const RoutingFacts& facts, const std::string& table, net::Ipv4 address,
                           const std::string& dev) {
    const Route* best = nullptr;
    for (const Route& route : facts.routes) {
        if (route.table != table || (!dev.empty() && route.dev != dev) ||
            !net::Ipv4Subnet{route.destination, route.prefix}.Contains(address)) {
            continue;
        }
        if (!best || route.prefix > best->prefix ||
            (route.prefix == best->prefix && route.metric < best->metric)) {
            best = &route;
        }
    }
    return best;
}

const Rule* RuleInto(const RoutingFacts& facts, const std::string& table) {
    const Rule* first = nullptr;
    for (const Rule& rule : facts.rules) {
        if (rule.table == table && !BuiltInTable(table) && (!first || rule.priority < first->priority)) {
            first = &rule;
        }
    }
    return first;
}

std::string RouteText(const Route& route) {
    std::string text = route.type == "unicast" ? std::string() : route.type + " ";
    text += route.prefix == 0 ? std::string("default") : SubnetText(route.destination, route.prefix);
    if (!route.gateway.IsAny()) {
        text += " via " + Dotted(route.gateway);
    }
    if (!route.dev.empty()) {
        text += " dev " + route.dev;
    }
    return route.table == "main" ? text : text + " table " + route.table;
}

std::string HeardElsewhereWhat(const std::string& interface, std::optional<bool> detailsAnswer,
                               const std::string& pageAndShares) {
    const std::string details = !detailsAnswer   ? ", where details asks it, but "
                                : *detailsAnswer ? ", and its details answer there, but "
                                                 : ", but its details get no answer there, and ";
    return "heard on " + interface + details + pageAndShares;
}

Judgement JudgeGet(const Interface& interface, net::Ipv4 address, const Lookup& get,
                   const RoutingFacts& facts) {
    Judgement judgement;
    const std::string subnet = SubnetText(interface.address, interface.prefix);
    if (Refused(get)) {
        judgement.cause = Cause::NoRoute;
        judgement.route = get.ok ? RouteOf(facts, address, get) : std::string();
        judgement.pageAndShares =
            get.ok ? "no route leads to its management page and shares (" + judgement.route + ")"
                   : "the kernel has no route to its management page and shares";
        judgement.what = HeardElsewhereWhat(interface.name, std::nullopt, judgement.pageAndShares);
        MendRoute(judgement, interface, address, get, facts);
        return judgement;
    }
    if (get.dev != interface.name) {
        judgement.cause = Cause::RoutedAway;
        judgement.route = RouteOf(facts, address, get);
        MendRoute(judgement, interface, address, get, facts);
        judgement.pageAndShares =
            "its management page and shares go out of " + get.dev + " by " + judgement.route;
        judgement.what = HeardElsewhereWhat(interface.name, std::nullopt, judgement.pageAndShares);
        return judgement;
    }
    if (!OnSubnet(interface, address) && !get.gateway.IsAny()) {
        judgement.cause = Cause::OutsideSubnet;
        judgement.route = RouteOf(facts, address, get);
        judgement.what = "an address outside " + interface.name + "'s subnet " + subnet +
                         ": its details, management page and shares go to the gateway " +
                         Dotted(get.gateway) + " (" + judgement.route + ")";
        judgement.fix.push_back(HostRoute(interface, address));
        judgement.keep.push_back(KeepHostRoute(interface, address));
        judgement.keep.push_back("or give the device an address of " + subnet +
                                 " on its management page, http://" + Dotted(address) +
                                 "/, which the host route reaches meanwhile");
    }
    return judgement;
}

Judgement JudgeAnswers(const Interface& interface, net::Ipv4 address, bool accepted, const Lookup& reverse,
                       const RoutingFacts& facts) {
    Judgement judgement;
    if (accepted) {
        return judgement;
    }
    const int rp = facts.RpFilterOf(interface.name);
    if (rp == 1 && !Refused(reverse) && reverse.dev != interface.name) {
        judgement.cause = Cause::ReversePath;
        judgement.route = RouteOf(facts, address, reverse);
        MendRoute(judgement, interface, address, reverse, facts);
        judgement.what = "its answers on " + interface.name +
                         " are dropped by reverse-path filtering before any firewall: rp_filter is 1 "
                         "(strict) there, and the route back to it leaves by " +
                         reverse.dev + " by " + judgement.route;
        return judgement;
    }
    judgement.cause = Cause::NoRoute;
    judgement.route = Refused(reverse) && reverse.ok ? RouteOf(facts, address, reverse) : std::string();
    judgement.what =
        "the kernel refuses its answers on " + interface.name +
        (judgement.route.empty() ? std::string(": no route leads back to it") : " by " + judgement.route);
    MendRoute(judgement, interface, address, reverse, facts);
    return judgement;
}

std::vector<net::Ipv4> PartsRoutedAway(const Interface& interface, const RoutingFacts& facts) {
    std::vector<net::Ipv4> parts;
    for (const Route& route : facts.routes) {
        if (route.type != "unicast" || route.dev == interface.name || route.prefix <= interface.prefix ||
            !OnSubnet(interface, route.destination)) {
            continue;
        }
        const net::Ipv4Subnet part{route.destination, route.prefix};
        const net::Ipv4 first = part.FirstHost();
        if (first != interface.address && std::find(parts.begin(), parts.end(), first) == parts.end()) {
            parts.push_back(first);
        }
    }
    return parts;
}

}  // namespace corvane::cli::reach
