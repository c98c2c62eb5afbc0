#pragma once

#include <QString>

#include <vector>

#include "net/DeliveryError.h"
#include "net/LocalAddresses.h"

namespace corvane::cli {

// Why a GET got no answer, as the kernel learnt it: who answered it with which ICMP message, in the words
// of a line of details' failure ("10.66.1.2, on the way to 10.66.77.5, answered the GET with ICMP "host
// unreachable""). interfaces tell this host's own addresses and subnets.
QString UndeliveredGet(const net::DeliveryError& error, const std::vector<net::Ipv4Interface>& interfaces);

}  // namespace corvane::cli
