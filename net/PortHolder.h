#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::net {

// A UDP socket bound to a port, as /proc/net/udp or /proc/net/udp6 lists it.
struct PortSocket {
    std::string localAddress;  // dotted, or an IPv6 address in brackets
    unsigned uid = 0;
    unsigned long inode = 0;
};

// The sockets of a /proc/net/udp or /proc/net/udp6 table that are bound to port.
std::vector<PortSocket> SocketsOnPort(std::string_view procNetUdp, std::uint16_t port);

struct PortHolder {
    int pid = 0;
    std::string name;  // from /proc/PID/comm
};

// Who holds port 6666 (or another) in this network namespace, and what could not be seen.
struct PortReport {
    bool free = true;
    std::vector<PortSocket> sockets;
    std::vector<PortHolder> holders;
    // Some processes' descriptors could not be read: without root, only one's own processes can.
    bool hiddenProcesses = false;
};

// Tries the port as the endpoint binds it (all interfaces, no address reuse); when it is taken, finds
// the sockets on it and the processes holding them.
PortReport InspectPort(std::uint16_t port);

// The processes holding the port, as told to the user: "corvane (pid 1234), python3 (pid 99)"; a name
// is Escaped, as any text from outside.
QString HolderNames(const PortReport& report);

// What a search that cannot bind the port tells, in the window and in corvane-cli alike: who holds it,
// what to do, and that doctor says more.
// "UDP port 6666 is in use by corvane (pid 1234): close the Corvane window, or run corvane-cli doctor"
QString PortInUseMessage(std::uint16_t port);

}  // namespace corvane::net
