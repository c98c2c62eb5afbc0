// corvane-cli doctor: each thing that keeps devices from being found, checked in turn, with a verdict,
// the command that mends it, and at the end the most likely cause.
#include <algorithm>
#include <cstdio>

#include "cli/ExitStatus.h"
#include "cli/Search.h"
#include "cli/commands/Command.h"
#include "cli/doctor/Cause.h"
#include "cli/doctor/Report.h"
#include "cli/doctor/Searches.h"
#include "cli/firewall/Check.h"
#include "cli/output/ProgressLine.h"
#include "cli/output/Terminal.h"
#include "net/LocalAddresses.h"
#include "net/PortHolder.h"
#include "protocol/ControlBytes.h"

namespace corvane::cli {

void DeclareDoctor(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Checks what keeps devices from being found: the interfaces, port 6666, the receive "
                       "buffer limit, a live search out of every interface at once, and the firewall, whose "
                       "rules root lets it try in a private copy of this host's network; then names the most "
                       "likely cause."));
    DeclareWait(parser,
                QStringLiteral("Listen SECONDS for the answers, on every interface at once (default 3)."));
    DeclareTargets(parser, QStringLiteral("After the broadcast, search ADDRESS as well and tell whether it "
                                          "answered"));
}

int RunDoctor(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("doctor takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    const std::chrono::milliseconds wait = WaitTime(parser, DefaultSearchTime);
    const std::vector<net::SearchTarget> targets = TargetsOption(parser);
    const std::vector<net::Ipv4Interface> interfaces = net::GetLocalIPv4Interfaces();
    int labelWidth = 16;
    for (const net::SearchTarget& target : targets) {
        labelWidth = std::max(
            labelWidth,
            DisplayWidth(QStringLiteral("target ") + Escaped(QString::fromStdString(target.typed))) + 2);
    }
    for (const net::Ipv4Interface& entry : interfaces) {
        if (entry.carriesBroadcast) {  // each has a line of its firewall and of its search
            labelWidth =
                std::max(labelWidth,
                         DisplayWidth(QStringLiteral("firewall ") + QString::fromStdString(entry.name)) + 2);
        }
    }
    doctor::Report report(labelWidth);
    ReportInterfaces(report, interfaces);
    const net::PortReport port = net::InspectPort(protocol::ProtocolPort);
    ReportPort(report, port);
    ReportReceiveBuffer(report);

    // The search goes first: the addresses it heard are probed in the private copy.
    ProgressLine progress;
    progress.Tell(QStringLiteral("searching…"));
    doctor::Searches searches = doctor::SearchAll(interfaces, wait);
    std::vector<doctor::TargetReply> replies;
    std::size_t elsewhere = 0;
    const doctor::TargetSearch targeted =
        targets.empty() ? doctor::TargetSearch{} : doctor::SearchTo(targets, wait, replies, elsewhere);
    doctor::RememberHeard(searches.heard, targeted.heard, targets, interfaces);
    progress.Tell(QStringLiteral("trying the rules in a private copy…"));
    std::vector<firewall::Searched> searched;
    for (const doctor::InterfaceSearch& search : searches.interfaces) {
        // Also where the search could not go out: the copy tells whether answers would come in.
        searched.push_back({search.name, search.address, search.prefix, search.heard});
    }
    const firewall::FirewallCheck firewall = firewall::CheckFirewall(searched);
    progress.Clear();
    ReportFirewall(report, firewall);
    ReportSearches(report, searches);
    if (!targets.empty()) {
        ReportTargetSearch(report, targeted);
        ReportTargets(report, replies, elsewhere);
        searches.devices += targeted.devices;  // the devices the targets found count as found
    }
    const doctor::Cause cause =
        doctor::MostLikelyCause(doctor::FindingsOf(interfaces, port, searches, firewall));
    Write(stdout, QStringLiteral("\n%1\n").arg(doctor::CauseSentence(cause, searches, port)));
    // Answers to GET that the firewall drops make details fail, even where a search finds devices.
    return searches.devices > 0 && !doctor::Drops(firewall, true) && !doctor::Drops(firewall, false)
               ? Done
               : NothingAnswered;
}

}  // namespace corvane::cli
