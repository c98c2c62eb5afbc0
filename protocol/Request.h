#pragma once

#include <string>
#include <string_view>

namespace corvane::protocol {

// ENQ, token, SOH, command, STX, ETX, EOT: the whole datagram, with no terminator.
std::string BuildRequest(std::string_view token, std::string_view command);

}  // namespace corvane::protocol
