// corvane-cli doctor: each thing that keeps devices from being found, checked in turn, with a verdict,
// the command that mends it, and at the end the most likely cause.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/Search.h"
#include "cli/commands/Command.h"
#include "cli/doctor/Answers.h"
#include "cli/doctor/Cause.h"
#include "cli/doctor/Reach.h"
#include "cli/doctor/Report.h"
#include "cli/doctor/Searches.h"
#include "cli/firewall/Check.h"
#include "cli/output/ProgressLine.h"
#include "cli/output/Terminal.h"
#include "net/LocalAddresses.h"
#include "net/PortHolder.h"
#include "protocol/ControlBytes.h"

namespace corvane::cli {
namespace {

// A neighbour probe waits this long for the silent devices' answers: a device that is up answers ARP
// within milliseconds, and doctor keeps within its wait plus a second.
constexpr std::chrono::milliseconds NeighbourWait{500};

}  // namespace

void DeclareDoctor(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Checks what keeps devices from being found: the interfaces, port 6666, the receive "
                       "buffer limit, a live search out of every interface at once, the firewall, whose "
                       "rules root lets it try in a private copy of this host's network, and whether each "
                       "device can be reached: its address, its route, reverse-path filtering, and for a "
                       "silent remembered device a neighbour probe; then names the most likely cause."));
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
    // The search and the copy make the requests of whoever asked for doctor, as that user's scan does.
    const firewall::Asker asker = firewall::CurrentAsker();
    doctor::Searches searches = doctor::SearchAll(interfaces, wait, asker.Sockets());
    searches.searchedAs = asker.Text();
    std::vector<doctor::TargetReply> replies;
    std::size_t elsewhere = 0;
    const doctor::TargetSearch targeted =
        targets.empty() ? doctor::TargetSearch{}
                        : doctor::SearchTo(targets, wait, asker.Sockets(), replies, elsewhere);
    const memory::KnownDevices remembered = DeviceMemory().Known();
    doctor::RememberHeard(searches.heard, targeted.heard, targets, interfaces);
    progress.Tell(QStringLiteral("trying the rules in a private copy…"));
    std::vector<firewall::Searched> searched;
    for (const doctor::InterfaceSearch& search : searches.interfaces) {
        // Also where the search could not go out: the copy tells whether answers would come in.
        searched.push_back({search.name, search.address, search.prefix, search.heard});
    }
    const firewall::FirewallCheck firewall = firewall::CheckFirewall(searched, asker);
    progress.Tell(QStringLiteral("asking how each device is reached…"));
    const std::vector<reach::Interface> reachable = doctor::ReachInterfaces(searches);
    const auto [heard, silent] = doctor::ReachDevices(searches, interfaces, reachable, remembered);
    const reach::ReachCheck reach = reach::CheckReach(
        reachable, heard, silent, geteuid() == 0, NeighbourWait,
        [&](net::Ipv4 address) -> std::optional<bool> {
            // Where the firewall drops the answers to GET, a lost GET tells nothing of the route.
            return doctor::Drops(firewall, false) ? std::nullopt
                                                  : doctor::AnswersGet(searches.heard, address);
        });
    progress.Clear();
    ReportFirewall(report, firewall);
    ReportSearches(report, searches);
    doctor::ReportAnswers(report, searches, interfaces, reach);
    doctor::ReportReach(report, reachable, reach, searches);
    if (!targets.empty()) {
        ReportTargetSearch(report, targeted);
        ReportTargets(report, replies, elsewhere);
        searches.devices += targeted.devices;  // the devices the targets found count as found
        searches.silentTargets = doctor::SilentTargets(replies, elsewhere);
    }
    doctor::Findings findings = doctor::FindingsOf(interfaces, port, searches, firewall);
    doctor::AddReachFindings(findings, reach);
    const doctor::Cause cause = doctor::MostLikelyCause(findings);
    Write(stdout, QStringLiteral("\n%1\n").arg(doctor::CauseSentence(cause, searches, port, reach)));
    // Answers to GET that the firewall drops make details fail, even where a search finds devices; so
    // do devices that the routing keeps from being reached. A target told FAIL fails the run, whatever
    // else answered.
    return searches.devices > 0 && searches.silentTargets.empty() && !doctor::Drops(firewall, true) &&
                   !doctor::Drops(firewall, false) && !doctor::ReachFails(reach)
               ? Done
               : NothingAnswered;
}

}  // namespace corvane::cli
