#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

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

// The local addresses a search goes out of for the named interfaces (--interface); an unknown name, one
// given twice, one without an IPv4 address or one that carries no broadcast is a UsageError.
net::AddressLister InterfaceAddresses(const QStringList& names, const std::vector<net::Ipv4Interface>& up);
// The names of --interface, as the search takes them.
std::vector<std::string> InterfaceNames(const QStringList& names);

}  // namespace corvane::cli
