#pragma once

#include <cstdint>
#include <string>

namespace corvane::cli::memory {

// One device that corvane-cli has heard, as it remembers it. Texts are bytes as the device sent them.
struct KnownDevice {
    std::string mac;            // the LAN MAC as protocol::MacText writes it; empty when never learnt
    std::string address;        // the address its records named when it was last heard
    std::string interfaceName;  // the local interface it was last heard on; empty when none led there
    std::string target;         // beyond a router: the target that reached it; empty on a local subnet
    std::string name;
    std::int64_t firstSeen = 0;  // seconds since the epoch
    std::int64_t lastSeen = 0;
    // The MAC the kernel's neighbour table showed for its address on the local link when it was last
    // heard there; empty when none (beyond a router, a MAC shared by a router). It is the MAC of the
    // device itself unless a bridge or an extender stands between, so that mac is a LAN MAC reported by
    // the device when the two differ.
    std::string linkMac = {};
    // The address its last answer really came from, dotted; empty when not known (a file of an earlier
    // version). It is the address above unless a box answered in another's name.
    std::string sender = {};

    bool operator==(const KnownDevice&) const = default;
};

}  // namespace corvane::cli::memory
