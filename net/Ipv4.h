#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace corvane::net {

// An IPv4 address, kept as the number it stands for (10.66.1.5 is 0x0A420105), so that subnets, ranges
// and comparisons are plain arithmetic. The kernel's form, in network byte order, is met only at the
// sockets, the interface table and the ARP messages, through FromNetwork and Network. A class, not a
// number, so that no other number can be taken for an address.
class Ipv4 {
  public:
    constexpr Ipv4() = default;  // 0.0.0.0, the address of no host
    constexpr explicit Ipv4(std::uint32_t number) : number_(number) {}
    static constexpr Ipv4 FromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        return Ipv4(std::uint32_t{a} << 24 | std::uint32_t{b} << 16 | std::uint32_t{c} << 8 | d);
    }
    // From the four octets as s_addr and the kernel's messages hold them.
    static constexpr Ipv4 FromNetwork(std::uint32_t bytes) { return Ipv4(ToOrFromNetwork(bytes)); }

    static constexpr Ipv4 Any() { return Ipv4(); }
    static constexpr Ipv4 Loopback() { return FromOctets(127, 0, 0, 1); }
    static constexpr Ipv4 LimitedBroadcast() { return Ipv4(0xFFFFFFFFU); }

    constexpr std::uint32_t Number() const { return number_; }
    // The four octets as they go on the wire, for s_addr and the kernel's messages.
    constexpr std::uint32_t Network() const { return ToOrFromNetwork(number_); }
    constexpr bool IsAny() const { return number_ == 0; }

    // The address so many places further on, or back: the hosts of a range one after another.
    constexpr Ipv4 operator+(std::uint32_t steps) const { return Ipv4(number_ + steps); }
    constexpr Ipv4 operator-(std::uint32_t steps) const { return Ipv4(number_ - steps); }
    // How many places other lies before this one.
    constexpr std::uint32_t operator-(Ipv4 other) const { return number_ - other.number_; }

    friend constexpr bool operator==(Ipv4, Ipv4) = default;
    friend constexpr std::strong_ordering operator<=>(Ipv4, Ipv4) = default;

  private:
    // The wire puts the first octet first; on a little-endian machine that is a swap either way.
    static constexpr std::uint32_t ToOrFromNetwork(std::uint32_t value) {
        if constexpr (std::endian::native == std::endian::big) {
            return value;
        }
        return value >> 24 | (value >> 8 & 0xFF00U) | (value << 8 & 0xFF0000U) | value << 24;
    }

    std::uint32_t number_ = 0;
};

// The dotted text (written by HostAddress.cpp), so that a test's failure names the address rather than
// its bytes. Declared beside the type, so that every file that prints one prints it alike.
std::ostream& operator<<(std::ostream& out, Ipv4 address);

}  // namespace corvane::net

template <>
struct std::hash<corvane::net::Ipv4> {
    std::size_t operator()(corvane::net::Ipv4 address) const noexcept {
        return std::hash<std::uint32_t>()(address.Number());
    }
};
