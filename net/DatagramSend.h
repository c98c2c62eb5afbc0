#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "net/HostAddress.h"
#include "net/SocketError.h"

namespace corvane::net {

// "Socket Error # N" with the system's description of errno N, as every socket failure is told.
SocketError ErrnoError(int number);

// An IPv4 socket address.
sockaddr_in MakeAddress(Ipv4 address, std::uint16_t port);

// Reads the error queue of a socket that keeps its delivery errors (ErrorQueue.h), and says how many it
// read: a send that fails with the errno an ICMP message leaves pending asks it whether earlier datagrams'
// errors brought the failure.
using QueuedErrorReader = std::function<std::size_t()>;

// One datagram to address:port, never waiting for room in the send buffer; failures raise SocketError
// (too big, partly sent, or errno's: EAGAIN when the kernel cannot take it now). On a socket that keeps
// its delivery errors, readQueued tells a failure that an earlier datagram's error brought, and the
// datagram is sent again.
void SendTo(int fd, const std::string& bytes, Ipv4 address, std::uint16_t port,
            const QueuedErrorReader& readQueued = {});

// The same from source, an address of this host, through IP_PKTINFO: it is routed as a socket bound to
// source would send it, so a limited broadcast leaves by the interface that holds the address, while the
// socket stays bound to all interfaces and its port is never let go. ifindex, when not 0, names the
// interface it leaves by.
void SendFromSource(int fd, const std::string& bytes, Ipv4 source, Ipv4 address, std::uint16_t port,
                    int ifindex = 0, const QueuedErrorReader& readQueued = {});

}  // namespace corvane::net
