#pragma once
// Whether a device can be reached the way Corvane reaches it, from what the kernel's routing says:
// plain functions over plain facts, so every judgement is tested without a network.
#include <optional>
#include <string>
#include <vector>

#include "net/Ipv4.h"

namespace corvane::cli::reach {

// An interface that was searched.
struct Interface {
    std::string name;
    net::Ipv4 address;
    int prefix = 24;
};

// The kernel's answer to one route lookup, as `ip route get` tells it.
struct Lookup {
    bool ok = false;               // a route was found; else the kernel refused the lookup
    std::string type = "unicast";  // unicast, local, broadcast, blackhole, unreachable, prohibit
    std::string dev;
    net::Ipv4 gateway;
    std::string table = "main";
};

// One route of the host's tables, and one policy rule.
struct Route {
    std::string table = "main";
    std::string type = "unicast";
    net::Ipv4 destination;
    int prefix = 0;
    std::string dev;
    net::Ipv4 gateway;
    int metric = 0;
};
struct Rule {
    int priority = 0;
    std::string table;
    std::string text;  // as `ip rule` shows it, after the priority
};

// Everything the judgements read of the host: its routes, its rules, and the reverse-path filter
// (net.ipv4.conf.all.rp_filter and each interface's; the kernel uses the higher of the two).
struct RoutingFacts {
    std::vector<Route> routes;
    std::vector<Rule> rules;
    int rpFilterAll = 0;
    std::vector<std::pair<std::string, int>> rpFilter;
    int RpFilterOf(const std::string& dev) const;
};

enum class Cause {
    Reachable,
    OutsideSubnet,  // an address of another network: its GET goes to the gateway
    RoutedAway,     // its GET leaves by another interface: a bridge, a tunnel, a policy rule
    NoRoute,        // the route to it is unreachable, a blackhole or prohibited
    ReversePath,    // strict reverse-path filtering drops its answers before any firewall
};

// What one device (or one part of a subnet) gets, and the commands that would mend it, as a user runs
// them (without sudo); the caller proves them before it tells them.
struct Judgement {
    Cause cause = Cause::Reachable;
    std::string route;  // the route or rule that decides it, in ip's words
    std::string what;   // what fails, in a sentence without its subject
    // RoutedAway and NoRoute: where the routing table sends the device's management page and shares,
    // which a browser and a file manager follow; its GET, sent out of the link it answered on, does not.
    std::string pageAndShares;
    std::vector<std::string> fix;
    std::vector<std::string> keep;  // how the fix stays after a reboot
};

std::string Dotted(net::Ipv4 address);
std::string SubnetText(net::Ipv4 address, int prefix);
bool OnSubnet(const Interface& interface, net::Ipv4 address);

// The route of table that the kernel would have chosen for address out of dev: the longest prefix,
// then the lowest metric; none when the table holds none such.
const Route* MatchingRoute(const RoutingFacts& facts, const std::string& table, net::Ipv4 address,
                           const std::string& dev);
// The first rule, by priority, that leads to table; none for the tables every host has.
const Rule* RuleInto(const RoutingFacts& facts, const std::string& table);
// "172.17.0.0/16 dev docker0", "default via 192.168.1.1 dev eth0", "default dev wg0 table 51820".
std::string RouteText(const Route& route);

// What Corvane's requests to a device heard on interface get where the routing table sends them
// elsewhere, as pageAndShares tells: details asks it on the link it answered on (the kernel takes that
// link as the device's, whatever route it holds), and detailsAnswer tells how that went (none: not
// asked); a browser and a file manager follow the routing table to its management page and shares.
std::string HeardElsewhereWhat(const std::string& interface, std::optional<bool> detailsAnswer,
                               const std::string& pageAndShares);

// A device at address, heard on interface, whose GET the kernel routes as get says.
Judgement JudgeGet(const Interface& interface, net::Ipv4 address, const Lookup& get,
                   const RoutingFacts& facts);
// The answers from address that come in on interface: accepted is whether the kernel's input lookup
// (`ip route get LOCAL from ADDRESS iif IFACE`) took them; reverse is the route back to address.
Judgement JudgeAnswers(const Interface& interface, net::Ipv4 address, bool accepted, const Lookup& reverse,
                       const RoutingFacts& facts);

// The addresses that stand for each part of interface's subnet that a more specific route of any
// table leads out of another interface: the first host of each such route.
std::vector<net::Ipv4> PartsRoutedAway(const Interface& interface, const RoutingFacts& facts);

}  // namespace corvane::cli::reach
