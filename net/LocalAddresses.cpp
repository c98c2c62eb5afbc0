#include "net/LocalAddresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "net/DatagramSend.h"
#include "net/Descriptor.h"
#include "net/HostAddress.h"

namespace corvane::net {
namespace {

// The IPv4 address of an entry of the interface table; none for another family.
std::optional<Ipv4> AddressOf(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) {
        return std::nullopt;
    }
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, address, sizeof ipv4);
    return Ipv4::FromNetwork(ipv4.sin_addr.s_addr);
}

std::string AddressText(const sockaddr* address) {
    const std::optional<Ipv4> parsed = AddressOf(address);
    return parsed ? DottedText(*parsed) : std::string();
}

// The subnet of an interface's address and netmask.
Ipv4Subnet SubnetOf(const sockaddr* address, const sockaddr* netmask) {
    return {AddressOf(address).value_or(Ipv4()), std::popcount(AddressOf(netmask).value_or(Ipv4()).Number())};
}

}  // namespace

// The interface table rather than a lookup of the host name: on Linux that name resolves to a loopback
// alias, and a scan from it would never reach the LAN.
std::vector<Ipv4Interface> GetLocalIPv4Interfaces() {
    ifaddrs* table = nullptr;
    if (getifaddrs(&table) != 0) {
        return {};
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(table, &freeifaddrs);
    std::vector<Ipv4Interface> interfaces;
    for (const ifaddrs* entry = table; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        Ipv4Interface found{entry->ifa_name,
                            AddressText(entry->ifa_addr),
                            {},
                            SubnetOf(entry->ifa_addr, entry->ifa_netmask),
                            (entry->ifa_flags & IFF_BROADCAST) != 0,
                            (entry->ifa_flags & IFF_POINTOPOINT) != 0,
                            static_cast<int>(if_nametoindex(entry->ifa_name))};
        // Without a broadcast address of its own, the table repeats the interface's address there. An
        // address with a peer (ip addr add A peer B, on any link) has the peer in the same place: a
        // broadcast address lies in the interface's own subnet, a peer of a /32 does not.
        const std::optional<Ipv4> broadcast = AddressOf(entry->ifa_broadaddr);
        if ((entry->ifa_flags & IFF_BROADCAST) != 0 && broadcast && *broadcast != found.subnet.address &&
            found.subnet.Contains(*broadcast)) {
            found.broadcast = DottedText(*broadcast);
        }
        interfaces.push_back(std::move(found));
    }
    return interfaces;
}

std::vector<std::string> GetLocalIPv4List() {
    std::vector<std::string> addresses;
    for (const Ipv4Interface& entry : GetLocalIPv4Interfaces()) {
        if (entry.carriesBroadcast) {
            addresses.push_back(entry.address);
        }
    }
    return addresses;
}

model::THeardFrom HeardFrom(const Sender& sender) {
    return {sender.ip, sender.arrival.interfaceIndex, InterfaceNameOf(sender.arrival.interfaceIndex),
            !sender.arrival.localAddress.IsAny() ? DottedText(sender.arrival.localAddress) : std::string()};
}

std::string InterfaceNameOf(int index) {
    char name[IF_NAMESIZE] = {};
    if (index <= 0 || if_indextoname(static_cast<unsigned>(index), name) == nullptr) {
        return {};
    }
    return name;
}

// Connecting a datagram socket only picks the route and the source address; no packet leaves.
std::optional<std::string> LocalAddressTowards(const std::string& address) {
    const auto destination = ParseDottedQuad(address);
    if (!destination) {
        return std::nullopt;
    }
    const Descriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.Valid()) {
        return std::nullopt;
    }
    const sockaddr_in remote = MakeAddress(*destination, 6666);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 ||
        ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return std::nullopt;
    }
    return DottedText(Ipv4::FromNetwork(local.sin_addr.s_addr));
}

bool IsLoopbackInterface(const std::string& name) {
    ifaddrs* table = nullptr;
    if (getifaddrs(&table) != 0) {
        return false;
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(table, &freeifaddrs);
    for (const ifaddrs* entry = table; entry != nullptr; entry = entry->ifa_next) {
        if (name == entry->ifa_name && (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane::net
