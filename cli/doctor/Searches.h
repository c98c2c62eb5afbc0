#pragma once

#include <QStringList>

#include <QString>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/Claims.h"
#include "cli/IntakeTally.h"
#include "cli/firewall/SocketOwner.h"
#include "model/DeviceInfo.h"
#include "net/LocalAddresses.h"
#include "net/SearchTargets.h"

namespace corvane::cli::doctor {

// What the search heard on one interface.
struct InterfaceSearch {
    QString name;
    std::string localAddress;
    net::Ipv4 address;
    int prefix = 32;
    std::vector<net::Ipv4> heard;
    std::size_t devices = 0;
    QString failure;  // the endpoint's error, when the search could not go out of it
};

// What the targets of --to answered, one by one.
struct TargetReply {
    QString typed;
    bool range = false;
    std::size_t addresses = 0;
    std::size_t answered = 0;  // of its addresses
    // For another subnet's broadcast address, which routers do not forward: the range to search instead.
    QString rangeInstead;
};

// One search out of every interface at once, as scan makes it: all of them within one wait.
struct Searches {
    std::vector<InterfaceSearch> interfaces;
    IntakeTally tally;
    std::size_t devices = 0;
    std::vector<model::TDeviceInfo> heard;
    std::vector<Claim> claims;               // every device as each answer claimed it
    std::vector<TargetReply> silentTargets;  // the targets of --to that nothing answered within
    QString searchedAs;  // whose requests the search made, in words: "nobody (uid 65534, ...)"
};

// One search out of every interface that carries a broadcast, all of them within one wait, from
// sockets that owner owns: the user's own search meets the rules that the user's scan meets.
Searches SearchAll(const std::vector<net::Ipv4Interface>& interfaces, std::chrono::milliseconds wait,
                   firewall::SocketOwner owner);

// What the search to the targets of --to brought.
struct TargetSearch {
    std::size_t devices = 0;
    IntakeTally tally;
    QString failure;  // the endpoint's error, when the search could not be made
    std::vector<model::TDeviceInfo> heard;
};

// One search to every target at once, instead of the broadcast; answers from an address that no target
// holds (a broadcast address is answered by the devices of its subnet) are counted in elsewhere.
TargetSearch SearchTo(const std::vector<net::SearchTarget>& targets, std::chrono::milliseconds wait,
                      firewall::SocketOwner owner, std::vector<TargetReply>& replies, std::size_t& elsewhere);

// What doctor heard joins what corvane-cli remembers, as scan's devices do.
void RememberHeard(const std::vector<model::TDeviceInfo>& broadcast,
                   const std::vector<model::TDeviceInfo>& targeted,
                   const std::vector<net::SearchTarget>& targets, const std::vector<net::Ipv4Interface>& up);

}  // namespace corvane::cli::doctor
