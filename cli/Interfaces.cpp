#include "cli/Interfaces.h"

#include <net/if.h>

#include <algorithm>

#include "cli/commands/Options.h"
#include "cli/output/Terminal.h"

namespace corvane::cli {

ReachedThrough InterfaceTowards(const std::string& deviceAddress,
                                const std::vector<net::Ipv4Interface>& interfaces) {
    const std::optional<std::string> local = net::LocalAddressTowards(deviceAddress);
    if (!local) {
        return {};
    }
    for (const net::Ipv4Interface& entry : interfaces) {
        if (entry.address == *local) {
            return {QString::fromStdString(entry.name), QString::fromStdString(*local)};
        }
    }
    return {{}, QString::fromStdString(*local)};
}

// The addresses of the named interfaces; an unknown name or one without an IPv4 address is wrong usage.
net::AddressLister InterfaceAddresses(const QStringList& names, const std::vector<net::Ipv4Interface>& up) {
    std::vector<std::string> addresses;
    for (const QString& name : names) {
        if (names.count(name) > 1) {
            throw UsageError("--interface " + Quoted(name) + " is given twice");
        }
        const std::string wanted = name.toStdString();
        bool found = false;
        bool pointToPoint = false;
        for (const net::Ipv4Interface& entry : up) {
            if (entry.name == wanted && entry.carriesBroadcast) {
                addresses.push_back(entry.address);
                found = true;
            }
            pointToPoint = pointToPoint || (entry.name == wanted && !entry.carriesBroadcast);
        }
        if (!found && net::IsLoopbackInterface(wanted)) {
            throw UsageError("interface " + Escaped(name).toStdString() +
                             " is the loopback, which is not searched: no device answers there");
        }
        if (!found && pointToPoint) {
            throw UsageError(
                "interface " + Escaped(name).toStdString() +
                " carries no broadcast (a point-to-point link): search behind it with --to ADDRESS");
        }
        if (!found) {
            throw UsageError(if_nametoindex(wanted.c_str()) == 0
                                 ? "there is no interface " + Escaped(name).toStdString()
                                 : "interface " + Escaped(name).toStdString() +
                                       " is down or has no IPv4 address");
        }
    }
    return [addresses] { return addresses; };
}

ReachedThrough ArrivalOf(const model::TDeviceInfo& device,
                         const std::vector<net::Ipv4Interface>& interfaces) {
    if (device.Heard.InterfaceName.empty()) {
        return InterfaceTowards(device.Address, interfaces);
    }
    return {QString::fromStdString(device.Heard.InterfaceName),
            QString::fromStdString(device.Heard.LocalAddress)};
}

QString RoutingMismatch(const model::TDeviceInfo& device, const std::vector<net::Ipv4Interface>& interfaces) {
    if (device.Heard.InterfaceName.empty()) {
        return {};
    }
    const ReachedThrough routed = InterfaceTowards(device.Address, interfaces);
    const ReachedThrough arrived = ArrivalOf(device, interfaces);
    if (routed.localAddress.isEmpty() ||
        (routed.interfaceName == arrived.interfaceName && routed.localAddress == arrived.localAddress)) {
        return {};
    }
    const auto way = [](const ReachedThrough& through) {
        return (through.interfaceName.isEmpty() ? QStringLiteral("an unknown interface")
                                                : through.interfaceName) +
               QStringLiteral(" (") + through.localAddress + QLatin1Char(')');
    };
    return QStringLiteral("the routing table sends to %1 out of %2, not out of %3, where its answer came in")
        .arg(ShownDeviceText(device.Address), way(routed), way(arrived));
}

std::vector<std::string> InterfaceNames(const QStringList& names) {
    std::vector<std::string> wanted;
    for (const QString& name : names) {
        wanted.push_back(name.toStdString());
    }
    return wanted;
}

net::AddressLister CurrentInterfaceAddresses(const QStringList& names) {
    const std::vector<std::string> wanted = InterfaceNames(names);
    return [wanted] {
        std::vector<std::string> addresses;
        for (const net::Ipv4Interface& entry : net::GetLocalIPv4Interfaces()) {
            if (entry.carriesBroadcast &&
                std::find(wanted.begin(), wanted.end(), entry.name) != wanted.end()) {
                addresses.push_back(entry.address);
            }
        }
        return addresses;
    };
}

}  // namespace corvane::cli
