#include "cli/Devices.h"

#include <QEventLoop>

#include <ifaddrs.h>
#include <net/if.h>

#include <cstdio>
#include <vector>

#include "cli/Command.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "net/DeviceText.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"

namespace corvane::cli {
namespace {

// Whether the interface of that name is the loopback, which no search goes out of.
bool IsLoopback(const std::string& name) {
    ifaddrs* table = nullptr;
    if (getifaddrs(&table) != 0) {
        return false;
    }
    bool loopback = false;
    for (const ifaddrs* entry = table; entry != nullptr; entry = entry->ifa_next) {
        loopback = loopback || (name == entry->ifa_name && (entry->ifa_flags & IFF_LOOPBACK) != 0);
    }
    freeifaddrs(table);
    return loopback;
}

// The devices of a search whose name typed names (NamesDeviceText).
std::vector<model::TDeviceInfo> Named(const model::DeviceTable& devices, const QString& typed,
                                      Qt::CaseSensitivity sensitivity) {
    std::vector<model::TDeviceInfo> named;
    for (const model::TDeviceInfo& entry : devices.Entries()) {
        if (NamesDeviceText(typed, entry.Name, sensitivity)) {
            named.push_back(entry);
        }
    }
    return named;
}

// The name of the device that answers a search sent to its address alone, if it answers within
// searchTime. The search ends at its answer, and sends no copies: like the GET that follows, it goes to
// one address, which a network acknowledges where a broadcast is sent once.
std::string NameAt(net::Endpoint& endpoint, const std::string& address,
                   std::chrono::milliseconds searchTime) {
    Search search(endpoint, {}, WarnOfSendFailure);
    QEventLoop loop;
    std::string name;
    search.Start({address}, [&](const model::TDeviceInfo& device) {
        if (device.Address == address && name.empty()) {
            name = device.Name;
            loop.quit();
        }
    });
    RunEventsFor(searchTime, loop);
    endpoint.SetReadHandler({});
    return name;
}

}  // namespace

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
    // The local address is known but is not in the given list, so it is returned with an empty
    // name instead of being dropped.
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
        if (!found && IsLoopback(wanted)) {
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

bool NamesDeviceText(const QString& typed, const std::string& deviceText, Qt::CaseSensitivity sensitivity) {
    return (sensitivity == Qt::CaseSensitive && deviceText == typed.toLocal8Bit().toStdString()) ||
           net::FromDevice(deviceText).compare(typed, sensitivity) == 0 ||
           ShownDeviceText(deviceText).compare(typed, sensitivity) == 0;
}

std::optional<model::TDeviceInfo> FindDevice(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime) {
    const std::string typed = device.toLocal8Bit().toStdString();
    if (const std::optional<net::Ipv4> address = net::ParseDottedQuad(typed)) {
        model::TDeviceInfo byAddress;
        byAddress.Address = byAddress.LanIP = net::DottedText(*address);
        // Its name comes only with its answer to a search.
        byAddress.Name = NameAt(endpoint, byAddress.Address, searchTime);
        return byAddress;
    }
    Search search(endpoint, {}, WarnOfSendFailure);
    search.Start();
    search.Listen(searchTime);
    endpoint.SetReadHandler({});
    std::vector<model::TDeviceInfo> named = Named(search.Devices(), device, Qt::CaseSensitive);
    const bool inAnotherCase = named.empty();
    if (inAnotherCase) {
        named = Named(search.Devices(), device, Qt::CaseInsensitive);
    }
    if (named.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: no device named \"%1\" answered.\n").arg(Escaped(device)));
        return std::nullopt;
    }
    if (named.size() > 1) {
        QString list;
        for (const model::TDeviceInfo& entry : named) {
            list += QStringLiteral("\n  ") + ShownDeviceText(entry.Address);
            if (inAnotherCase) {
                list += QStringLiteral("  ") + ShownDeviceText(entry.Name);
            }
        }
        throw UsageError(
            QStringLiteral("%1 devices are named \"%2\"%3; name one by its address:%4")
                .arg(named.size())
                .arg(Escaped(device), inAnotherCase ? QStringLiteral(" in another case") : QString(), list)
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
        // giveUp is in milliseconds and the message in seconds: 8200 is shown as 8.2.
        Write(stderr, QStringLiteral("corvane-cli: %1 did not answer within %2 s.\n")
                          .arg(ShownDeviceText(found->Address))
                          .arg(static_cast<double>(giveUp.count()) / 1000.0));
        return std::nullopt;
    }
    return query.Device();
}

}  // namespace corvane::cli
