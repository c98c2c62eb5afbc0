#include "cli/Devices.h"

#include <net/if.h>

#include <cstdio>
#include <vector>

#include "cli/Command.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"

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

QString DeviceRow(const QString& address, const QString& interfaceName, const QString& name) {
    constexpr int AddressWidth = 15;
    constexpr int InterfaceWidth = IF_NAMESIZE - 1;
    return Padded(address, AddressWidth) + "  " + Padded(interfaceName, InterfaceWidth) + "  " + name;
}

void WarnOfSendFailure(const net::SendFailure& failure) {
    if (!failure.destination.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: warning: the search could not reach %1: %2\n")
                          .arg(QString::fromStdString(failure.destination),
                               QString::fromStdString(failure.error)
                                   .replace(QStringLiteral("\r\n"), QStringLiteral(": "))));
        return;
    }
    QString name = QStringLiteral("an interface");
    for (const net::Ipv4Interface& entry : net::GetLocalIPv4Interfaces()) {
        if (entry.address == failure.source) {
            name = QString::fromStdString(entry.name);
        }
    }
    const QString error =
        QString::fromStdString(failure.error).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    Write(stderr, QStringLiteral("corvane-cli: warning: the search could not go out of %1 (%2): %3\n")
                      .arg(name, QString::fromStdString(failure.source), error));
}

std::optional<model::TDeviceInfo> FindDevice(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime) {
    const std::string typed = device.toLocal8Bit().toStdString();
    if (net::ParseDottedQuad(typed)) {
        model::TDeviceInfo byAddress;
        byAddress.Address = byAddress.LanIP = typed;
        return byAddress;
    }
    Search search(endpoint, {}, WarnOfSendFailure);
    search.Start();
    search.Listen(searchTime);
    endpoint.SetReadHandler({});
    // A name is matched as the device sent it, or as corvane-cli shows it with its escapes.
    std::vector<model::TDeviceInfo> named;
    for (const model::TDeviceInfo& entry : search.Devices().Entries()) {
        if (entry.Name == typed || ShownDeviceText(entry.Name) == device) {
            named.push_back(entry);
        }
    }
    if (named.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: no device named \"%1\" answered.\n").arg(Escaped(device)));
        return std::nullopt;
    }
    if (named.size() > 1) {
        QString list;
        for (const model::TDeviceInfo& entry : named) {
            list += QStringLiteral("\n  ") + ShownDeviceText(entry.Address);
        }
        throw UsageError(QStringLiteral("%1 devices are named \"%2\"; name one by its address:%3")
                             .arg(named.size())
                             .arg(Escaped(device), list)
                             .toStdString());
    }
    return named.front();
}

std::optional<model::TDeviceInfo> AskDetails(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime,
                                             std::chrono::milliseconds giveUp) {
    const std::optional<model::TDeviceInfo> found = FindDevice(endpoint, device, searchTime);
    if (!found) {
        return std::nullopt;
    }
    DetailQuery query(endpoint, found->Name, found->Address);
    if (!query.Run(giveUp)) {
        Write(stderr, QStringLiteral("corvane-cli: %1 did not answer within %2 s.\n")
                          .arg(ShownDeviceText(found->Address))
                          .arg(static_cast<double>(giveUp.count()) / 1000.0));
        return std::nullopt;
    }
    return query.Device();
}

}  // namespace corvane::cli
