#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "model/DeviceInfo.h"
#include "net/LocalAddresses.h"
#include "net/SendingSequences.h"

namespace corvane::cli {

// The local interface a device is reached through: its name and the local address.
struct ReachedThrough {
    QString interfaceName;  // empty when no interface of this host leads there
    QString localAddress;
};
ReachedThrough InterfaceTowards(const std::string& deviceAddress,
                                const std::vector<net::Ipv4Interface>& interfaces);

// The interface a device's answer came in on and the local address it was sent to: the link the device
// is on, whatever the routing table would pick for its address. Where the answer's arrival is not known,
// the routing table's choice (InterfaceTowards).
ReachedThrough ArrivalOf(const model::TDeviceInfo& device, const std::vector<net::Ipv4Interface>& interfaces);

// Where the routing table would send to a device that answered on another link: "the routing table sends
// to 10.66.1.90 out of cv1 (10.66.1.1), not out of cvw (10.66.1.77), where its answer came in", or
// empty when the two agree or either is not known.
QString RoutingMismatch(const model::TDeviceInfo& device, const std::vector<net::Ipv4Interface>& interfaces);

// The local addresses of the named interfaces as they are at each call: a watch that runs for days goes on
// searching an interface that DHCP renumbered or that came up again. A name without an address now gives
// none, and the search goes out of the others.
net::AddressLister CurrentInterfaceAddresses(const QStringList& names);

// The local addresses a search goes out of for the named interfaces (--interface); an unknown name, one
// given twice, one without an IPv4 address or one that carries no broadcast is a UsageError.
net::AddressLister InterfaceAddresses(const QStringList& names, const std::vector<net::Ipv4Interface>& up);
// The names of --interface, as the search takes them.
std::vector<std::string> InterfaceNames(const QStringList& names);

}  // namespace corvane::cli
