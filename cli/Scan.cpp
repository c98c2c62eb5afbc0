// corvane-cli scan: the devices that answer a search, each printed as it answers.
#include <QSet>

#include <cstdio>

#include "cli/Command.h"
#include "cli/DeviceMemory.h"
#include "cli/Devices.h"
#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/RememberedTargets.h"
#include "cli/ScanMarks.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli {
namespace {

// Each --to as a dotted address, a host name looked up now: one that names no IPv4 host is wrong usage,
// found before any socket opens.
std::vector<std::string> Destinations(const QStringList& given) {
    std::vector<std::string> destinations;
    for (const QString& to : given) {
        try {
            destinations.push_back(net::DottedText(net::ResolveHost(to.toStdString())));
        } catch (const net::SocketError&) {
            throw UsageError("--to takes an IPv4 address or a host name, not " + Quoted(to));
        }
    }
    return destinations;
}

}  // namespace

void DeclareScan(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Sends the search request out of every IPv4 interface, or of the named ones, and "
                       "prints each device that answers: its address, the local interface it is reached "
                       "through, and its name."));
    DeclareWait(parser, QStringLiteral("Listen for SECONDS (default 3)."));
    parser.addOption(
        {QStringLiteral("json"),
         QStringLiteral("Print one JSON object a line: each device as it answers, then a summary.")});
    parser.addOption({QStringLiteral("interface"),
                      QStringLiteral("Search only out of interface NAME; may be given again."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("Send the request to ADDRESS (a device, or another subnet's broadcast "
                                     "address) instead of broadcasting; may be given again."),
                      QStringLiteral("ADDRESS")});
    DeclareNoRemembered(parser);
}

int RunScan(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("scan takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    const std::chrono::milliseconds wait = WaitTime(parser, DefaultSearchTime);
    const bool json = parser.isSet(QStringLiteral("json"));
    const QStringList interfaces = parser.values(QStringLiteral("interface"));
    const std::vector<std::string> destinations = Destinations(parser.values(QStringLiteral("to")));
    if (!interfaces.isEmpty() && !destinations.empty()) {
        throw UsageError("--interface and --to cannot be combined: --to sends from wherever the route leads");
    }
    const std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
    const net::AddressLister addresses =
        interfaces.isEmpty() ? net::AddressLister() : InterfaceAddresses(interfaces, up);

    net::UdpEndpoint endpoint;
    Search search(endpoint, addresses, WarnOfSendFailure);
    DeviceMemory memory;
    const std::vector<std::string> remembered = RememberedTargets(parser, memory);
    std::vector<std::string> targets = destinations;
    targets.insert(targets.end(), remembered.begin(), remembered.end());

    const Painter painter(stdout);
    StartSearch(search, destinations, remembered, [&](const model::TDeviceInfo& device) {
        const ReachedThrough through = InterfaceTowards(device.Address, up);
        const memory::Recognition recognition =
            memory.Heard(device, up, TargetFor(device.Address, targets, up));
        if (json) {
            Write(stdout, FoundDeviceJson(device, through, recognition).Line() + '\n');
            return;
        }
        if (search.Devices().Count() == 1) {
            Write(stdout,
                  painter.Paint(MarkedRow(QStringLiteral("MARK"),
                                          DeviceRow(QStringLiteral("ADDRESS"), QStringLiteral("INTERFACE"),
                                                    QStringLiteral("NAME"))),
                                Tone::Heading) +
                      '\n');
        }
        Write(stdout, MarkedRow(MarkOf(recognition),
                                DeviceRow(ShownDeviceText(device.Address),
                                          through.interfaceName.isEmpty() ? QStringLiteral("-")
                                                                          : through.interfaceName,
                                          ShownDeviceText(device.Name) + MovedNote(recognition))) +
                          '\n');
    });
    search.Listen(wait);
    memory.Save();
    if (json) {
        Write(stdout, ScanSummaryJson(search.Devices().Count()).Line() + '\n');
    }
    if (search.Devices().Empty()) {
        Write(stderr, QStringLiteral("corvane-cli: no device answered.\n"));
        return NothingAnswered;
    }
    return Done;
}

}  // namespace corvane::cli
