#pragma once

#include <string>
#include <vector>

#include "net/Endpoint.h"
#include "protocol/WakePacket.h"

namespace corvane::net {

// Where a wake-up goes: out of one local interface (source its address) to each destination, or,
// with no source, wherever the routing table sends it (beyond a router).
struct WakeRoute {
    std::string source;
    std::vector<std::string> destinations;
};

// A wake-up that could not leave for one destination, while others did.
struct WakeFailure {
    std::string destination;
    std::string error;
};

// Sends the magic packet for mac to UDP port 9 of every destination of every route, from the held port
// (the endpoint is opened as the listener when it is not active, so the search that follows keeps it).
// Returns the sends that failed; throws SocketError when not one could go.
std::vector<WakeFailure> SendWakeUp(Endpoint& endpoint, const protocol::MacAddress& mac,
                                    const std::vector<WakeRoute>& routes);

}  // namespace corvane::net
