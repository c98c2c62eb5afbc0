#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/DeviceInfo.h"
#include "net/LocalAddresses.h"
#include "net/SearchTargets.h"

namespace corvane::cli {

// What corvane-cli says of --to beside what net::ReadTargets checks.

// Why no device can answer at target, where it leads to this computer (net::ThisComputerAddress, the
// rule the window keeps too). The words follow "--to \"TYPED\" ": "leads to this computer's loopback
// (127.0.0.1): ...".
std::optional<std::string> NoDeviceThere(const net::SearchTarget& target);

// A refused target in corvane-cli's words, what was typed quoted: "--to \"nas lan\" is not ...".
std::string RefusalText(const net::TargetProblem& problem);

// For a target that reads as another subnet's broadcast address (an address ending in .255, not a range,
// on no subnet of this computer's interfaces): the /24 range to search instead, "10.66.20.0/24". Routers
// do not forward directed broadcasts unless told to.
std::optional<std::string> RangeInsteadOfBroadcast(const net::SearchTarget& target,
                                                   const std::vector<net::Ipv4Interface>& up);

// After a search: for each such target that no device of its /24 answered, a warning on standard error
// that routers do not forward directed broadcasts, with the range to search instead.
void WarnOfUnforwardedBroadcasts(const std::vector<net::SearchTarget>& targets,
                                 const std::vector<model::TDeviceInfo>& heard,
                                 const std::vector<net::Ipv4Interface>& up);

}  // namespace corvane::cli
