// corvane-cli scan: the devices that answer a search, each printed as it answers.
#include <QJsonArray>
#include <QSet>

#include <net/if.h>

#include <cstdio>

#include "cli/Command.h"
#include "cli/Devices.h"
#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "net/LocalAddresses.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli {
namespace {

// Wide enough for any dotted address and any interface name, so rows line up as they come.
constexpr int AddressWidth = 15;
constexpr int InterfaceWidth = IF_NAMESIZE - 1;

// The addresses of the named interfaces; an unknown name or one without an IPv4 address is wrong usage.
net::AddressLister InterfaceAddresses(const QStringList& names, const std::vector<net::Ipv4Interface>& up) {
    std::vector<std::string> addresses;
    for (const QString& name : names) {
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
                "interface " + wanted +
                " carries no broadcast (a point-to-point link): search behind it with --to ADDRESS");
        }
        if (!found) {
            throw UsageError(if_nametoindex(wanted.c_str()) == 0
                                 ? "there is no interface " + wanted
                                 : "interface " + wanted + " is down or has no IPv4 address");
        }
    }
    return [addresses] { return addresses; };
}

QString Row(const QString& address, const QString& interfaceName, const QString& name) {
    return Padded(address, AddressWidth) + "  " + Padded(interfaceName, InterfaceWidth) + "  " + name;
}

}  // namespace

void DeclareScan(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Sends the search request out of every IPv4 interface, or of the named ones, and "
                       "prints each device that answers: its address, the local interface it is reached "
                       "through, and its name."));
    DeclareWait(parser, QStringLiteral("Listen for SECONDS (default 3)."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON document at the end.")});
    parser.addOption({QStringLiteral("interface"),
                      QStringLiteral("Search only out of interface NAME; may be given again."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("Send the request to ADDRESS (a device, or another subnet's broadcast "
                                     "address) instead of broadcasting; may be given again."),
                      QStringLiteral("ADDRESS")});
}

int RunScan(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("scan takes no argument: " + parser.positionalArguments().front().toStdString());
    }
    const std::chrono::milliseconds wait = WaitTime(parser, DefaultSearchTime);
    const bool json = parser.isSet(QStringLiteral("json"));
    const QStringList interfaces = parser.values(QStringLiteral("interface"));
    std::vector<std::string> destinations;
    for (const QString& to : parser.values(QStringLiteral("to"))) {
        destinations.push_back(to.toStdString());
    }
    if (!interfaces.isEmpty() && !destinations.empty()) {
        throw UsageError("--interface and --to cannot be combined: --to sends from wherever the route leads");
    }
    const std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
    const net::AddressLister addresses =
        interfaces.isEmpty() ? net::AddressLister() : InterfaceAddresses(interfaces, up);

    net::UdpEndpoint endpoint;
    Search search(endpoint, addresses, WarnOfSendFailure);

    const Painter painter(stdout);
    QJsonArray found;
    search.Start(destinations, [&](const model::TDeviceInfo& device) {
        const ReachedThrough through = InterfaceTowards(device.Address, up);
        if (json) {
            found.append(FoundDeviceJson(device, through));
            return;
        }
        if (search.Devices().Count() == 1) {
            Write(stdout, painter.Paint(Row(QStringLiteral("ADDRESS"), QStringLiteral("INTERFACE"),
                                            QStringLiteral("NAME")),
                                        Tone::Heading) +
                              '\n');
        }
        Write(stdout, Row(ShownDeviceText(device.Address),
                          through.interfaceName.isEmpty() ? QStringLiteral("-") : through.interfaceName,
                          ShownDeviceText(device.Name)) +
                          '\n');
    });
    search.Listen(wait);
    if (json) {
        PrintJson({{QStringLiteral("devices"), found}});
    }
    if (search.Devices().Empty()) {
        Write(stderr, QStringLiteral("corvane-cli: no device answered.\n"));
        return NothingAnswered;
    }
    return Done;
}

}  // namespace corvane::cli
