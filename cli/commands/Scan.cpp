// corvane-cli scan: the devices that answer a search, each printed as it answers.
#include <QSet>

#include <cstdio>

#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/Interfaces.h"
#include "cli/RememberedTargets.h"
#include "cli/Search.h"
#include "cli/TargetRules.h"
#include "cli/commands/Command.h"
#include "cli/output/Json.h"
#include "cli/output/ScanMarks.h"
#include "cli/output/Tables.h"
#include "cli/output/Terminal.h"
#include "net/LocalAddresses.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli {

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
    DeclareTargets(parser);
    DeclareNoRemembered(parser);
}

int RunScan(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("scan takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    const std::chrono::milliseconds wait = WaitTime(parser, DefaultSearchTime);
    const bool json = parser.isSet(QStringLiteral("json"));
    const QStringList interfaces = parser.values(QStringLiteral("interface"));
    const std::vector<net::SearchTarget> typed = TargetsOption(parser);
    const std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
    const net::AddressLister addresses =
        interfaces.isEmpty() ? net::AddressLister() : InterfaceAddresses(interfaces, up);

    net::UdpEndpoint endpoint;
    Search search(endpoint, addresses, WarnOfSendFailure);
    if (!interfaces.isEmpty()) {
        search.SearchOnlyOutOf(InterfaceNames(interfaces));
    }
    DeviceMemory memory;
    const SearchGoal goal = SearchGoalOf(typed, parser, memory);

    const Painter painter(stdout);
    search.Start(goal.targets, goal.broadcast, [&](const model::TDeviceInfo& device) {
        const ReachedThrough through = ArrivalOf(device, up);
        const memory::Recognition recognition =
            memory.Heard(device, up, TargetFor(device.Address, goal.targets, up));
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
    WarnOfUnforwardedBroadcasts(typed, search.Devices().Entries(), up);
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
