#pragma once

#include <string>
#include <vector>

namespace corvane::net {

// The IPv4 addresses of the interfaces that are up, loopback excluded, in the order of the interface
// table, as dotted-decimal texts. Empty when there are none or the table cannot be read.
std::vector<std::string> GetLocalIPv4List();

}  // namespace corvane::net
