#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "Fixture.h"

namespace devsim {

struct Options {
    std::string bindAddress = "0.0.0.0";
    std::uint16_t port = 6666;
    // Each device misses this share of the SCAN requests it receives, as on a network that loses
    // broadcasts. Which ones follows from the seed alone, so a run can be repeated exactly.
    unsigned scanLossPercent = 0;
    std::uint64_t lossSeed = 1;
    // Devices behind a router: a broadcast never reaches them, and each answers only the SCANs sent
    // to its own address, as a subnet swept address by address sees them.
    bool routed = false;
};

// Listens on one UDP socket and answers as the fixture's devices would, until SIGINT or SIGTERM.
// Each datagram received is logged as one line: sender, the address it was sent to, kind and token.
// "ready" goes to stdout once the socket is bound. Returns the process exit code.
int RunSimulator(const Fixture& fixture, const Options& options, std::ostream& log);

}  // namespace devsim
