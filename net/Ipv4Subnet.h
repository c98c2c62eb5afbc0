#pragma once

#include <cstdint>

#include "net/Ipv4.h"

namespace corvane::net {

// An IPv4 subnet: the one place for the mask arithmetic that the search, its targets and doctor all need.
struct Ipv4Subnet {
    Ipv4 address;     // any address inside it; Network() is the first
    int prefix = 32;  // 0 to 32

    static constexpr std::uint32_t MaskOf(int prefix) {
        return prefix <= 0 ? 0 : prefix >= 32 ? ~std::uint32_t{0} : ~std::uint32_t{0} << (32 - prefix);
    }
    constexpr std::uint32_t Mask() const { return MaskOf(prefix); }
    constexpr Ipv4 Network() const { return Ipv4(address.Number() & Mask()); }
    constexpr Ipv4 Broadcast() const { return Ipv4(Network().Number() | ~Mask()); }
    constexpr bool Contains(Ipv4 other) const { return (other.Number() & Mask()) == Network().Number(); }
    // Addresses a host may hold: all but the network and broadcast addresses, except on /31 and /32,
    // which have none of those.
    constexpr std::uint64_t HostCount() const {
        const std::uint64_t all = std::uint64_t{1} << (32 - (prefix < 0 ? 0 : prefix > 32 ? 32 : prefix));
        return all <= 2 ? all : all - 2;
    }
    constexpr Ipv4 FirstHost() const { return prefix >= 31 ? Network() : Network() + 1; }
};

}  // namespace corvane::net
