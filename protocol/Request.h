#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::protocol {

// ENQ, token, SOH, command, STX, ETX, EOT: the whole datagram, with no terminator.
std::string BuildRequest(std::string_view token, std::string_view command);

// What a datagram that starts with ENQ says of itself as a request: not one (no ENQ), one whose command
// stands between SOH and STX, or a malformed one (ENQ, but no SOH ... STX after it).
struct RequestLook {
    bool isRequest = false;
    std::optional<std::string_view> command;  // a view into the datagram; none when malformed
};
RequestLook LookAsRequest(std::string_view datagram);

}  // namespace corvane::protocol
