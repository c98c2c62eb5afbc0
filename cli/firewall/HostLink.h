#pragma once
// What rules can match of a host's interface beyond its name and addresses: its group, MTU and MAC,
// and the link-layer address of each device heard on it. The copy gives its mirror the same.
#include <QString>

#include <map>

#include "net/Ipv4.h"

namespace corvane::cli::firewall {

struct HostLink {
    int group = 0;  // the interface group (iifgroup, -m devgroup)
    int mtu = 0;    // 0: unknown, the copy keeps its own
    QString mac;    // its own link-layer address, empty when it has none of Ethernet's kind
    int type = 1;   // ARPHRD_ETHER for Ethernet and Wi-Fi; the copy's mirror is always of that type
    QString kind;   // what `ip -d link` names it: "veth", "bridge", "wireguard"; empty for a plain NIC
};

HostLink ReadHostLink(const QString& name);

// The MAC of each neighbour of the interface that the kernel has resolved, from /proc/net/arp's text.
std::map<net::Ipv4, QString> NeighbourMacs(const QString& arpTable, const QString& interface);
// The same from the kernel's table now.
std::map<net::Ipv4, QString> NeighbourMacs(const QString& interface);

// Whether text is a MAC as ip writes it ("02:c0:00:00:00:01").
bool IsMac(const QString& text);

}  // namespace corvane::cli::firewall
