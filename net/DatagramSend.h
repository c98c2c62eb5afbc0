#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "net/HostAddress.h"
#include "net/SocketError.h"

namespace corvane::net {

// "Socket Error # N" with the system's description of errno N, as every socket failure is told.
SocketError ErrnoError(int number);

// An IPv4 socket address.
sockaddr_in MakeAddress(Ipv4 address, std::uint16_t port);

// One datagram to address:port, never waiting for room in the send buffer; failures raise SocketError
// (too big, partly sent, or errno's: EAGAIN when the kernel cannot take it now).
void SendTo(int fd, const std::string& bytes, Ipv4 address, std::uint16_t port);

// The same from source, an address of this host, through IP_PKTINFO: it is routed as a socket bound to
// source would send it, so a limited broadcast leaves by the interface that holds the address, while the
// socket stays bound to all interfaces and its port is never let go. ifindex, when not 0, names the
// interface it leaves by.
void SendFromSource(int fd, const std::string& bytes, Ipv4 source, Ipv4 address, std::uint16_t port,
                    int ifindex = 0);

}  // namespace corvane::net
