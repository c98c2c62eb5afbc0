#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/Ipv4.h"

namespace corvane::net {

// Exactly four decimal numbers of one to three digits, each 0..255, separated by dots. A leading zero
// does not make a number octal: "010.0.0.1" is 10.0.0.1.
std::optional<Ipv4> ParseDottedQuad(std::string_view text);

std::string DottedText(Ipv4 address);

// A destination as the user's device list gives it: "localhost" in any case is 127.0.0.1, a dotted quad
// is taken as it is, and anything else is looked up, taking its first IPv4 address. Throws
// SocketError::HostNotFound when the lookup finds nothing.
Ipv4 ResolveHost(const std::string& host);

}  // namespace corvane::net
