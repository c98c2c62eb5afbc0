#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::protocol {

using MacAddress = std::array<unsigned char, 6>;

// Six pairs of hex digits joined by colons or hyphens ("00:11:22:aa:bb:cc", "00-11-22-AA-BB-CC"); none
// for anything else. The all-zero and broadcast addresses name no device, so they are refused as well.
std::optional<MacAddress> ParseMacAddress(std::string_view text);

// Lower-case hex digits joined by colons: how corvane-cli writes a MAC, whatever form it came in.
std::string MacText(const MacAddress& mac);

// The UDP port a wake-up is sent to by convention (the discard service), which devices listen on while
// the rest of them sleeps.
constexpr unsigned WakePort = 9;

// The wake-up datagram: six 0xFF bytes, then the MAC sixteen times (102 bytes).
std::string MagicPacket(const MacAddress& mac);

}  // namespace corvane::protocol
