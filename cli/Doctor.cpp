// corvane-cli doctor: each thing that keeps devices from being found, checked in turn, with a verdict,
// the command that mends it, and at the end the most likely cause.
#include <QFile>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>

#include "cli/Command.h"
#include "cli/DeviceMemory.h"
#include "cli/Devices.h"
#include "cli/ExitStatus.h"
#include "cli/Firewall.h"
#include "cli/RememberedTargets.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"
#include "net/PortHolder.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"
#include "protocol/ControlBytes.h"

namespace corvane::cli {

using net::HolderNames;
using net::InspectPort;
using net::PortHolder;
using net::PortReport;

namespace {

constexpr int VerdictWidth = 6;

enum class Verdict { Ok, Warn, Fail, Unknown, Skipped };

class Report {
  public:
    // The labels stand in a column wide enough for the longest, with a space at least after it.
    explicit Report(int labelWidth) : labelWidth_(labelWidth) {}

    void Line(const QString& label, Verdict verdict, const QString& text, const QString& fix = {}) {
        static const char* const words[] = {"ok", "warn", "FAIL", "?", "skip"};
        static const Tone tones[] = {Tone::Good, Tone::Warning, Tone::Bad, Tone::Warning, Tone::Heading};
        const auto index = static_cast<std::size_t>(verdict);
        QString out = Padded(label, labelWidth_) +
                      painter_.Paint(Padded(QString::fromLatin1(words[index]), VerdictWidth), tones[index]) +
                      text + QLatin1Char('\n');
        Write(stdout, out);
        QString prefix = QStringLiteral("fix: ");
        for (const QString& line : fix.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            More(prefix + line);
            prefix = QStringLiteral("     ");
        }
    }
    void More(const QString& text) {
        Write(stdout, QString(labelWidth_ + VerdictWidth, QLatin1Char(' ')) + text + QLatin1Char('\n'));
    }

  private:
    int labelWidth_;
    Painter painter_{stdout};
};

int PrefixLength(const std::string& netmask) {
    const auto mask = net::ParseDottedQuad(netmask);
    return mask ? std::popcount(*mask) : 0;
}

bool Root() {
    return geteuid() == 0;
}

// What one search out of one interface brought.
struct InterfaceSearch {
    QString name;
    std::size_t devices = 0;
    IntakeTally tally;
    QString failure;  // the endpoint's error, when the search could not be made
    std::vector<model::TDeviceInfo> heard;
};

InterfaceSearch SearchOn(const net::Ipv4Interface& entry, std::chrono::milliseconds wait) {
    InterfaceSearch result;
    result.name = QString::fromStdString(entry.name);
    try {
        net::UdpEndpoint endpoint;
        Search search(endpoint, [address = entry.address] { return std::vector<std::string>{address}; });
        search.Start();
        search.Listen(wait);
        endpoint.SetReadHandler({});
        result.devices = search.Devices().Count();
        result.tally = search.Tally();
        result.heard = search.Devices().Entries();
    } catch (const net::SocketError& error) {
        result.failure =
            QString::fromStdString(error.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    }
    return result;
}

// What the targets of --to answered, one by one.
struct TargetReply {
    QString typed;
    bool range = false;
    std::size_t addresses = 0;
    std::size_t answered = 0;  // of its addresses
};

// One search to every target at once, instead of the broadcast; answers from an address that no target
// holds (a broadcast address is answered by the devices of its subnet) are counted in elsewhere.
InterfaceSearch SearchTo(const std::vector<net::SearchTarget>& targets, std::chrono::milliseconds wait,
                         std::vector<TargetReply>& replies, std::size_t& elsewhere) {
    InterfaceSearch result;
    result.name = QStringLiteral("--to");
    try {
        net::UdpEndpoint endpoint;
        Search search(endpoint, {});
        search.Start(targets, false);
        search.Listen(wait);
        result.devices = search.Devices().Count();
        result.tally = search.Tally();
        std::size_t fromTargets = 0;
        for (const net::SearchTarget& target : targets) {
            TargetReply reply{QString::fromStdString(target.typed), target.range, target.addresses.size(), 0};
            for (const net::Ipv4 address : target.addresses) {
                reply.answered += search.Session().Answered(address) ? 1 : 0;
            }
            fromTargets += reply.answered;
            replies.push_back(reply);
        }
        elsewhere = result.devices > fromTargets ? result.devices - fromTargets : 0;
    } catch (const net::SocketError& error) {
        result.failure =
            QString::fromStdString(error.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    }
    return result;
}

void ReportTargets(Report& report, const std::vector<TargetReply>& replies, std::size_t elsewhere) {
    for (const TargetReply& reply : replies) {
        const QString label = QStringLiteral("target ") + Escaped(reply.typed);
        if (reply.answered > 0) {
            report.Line(label, Verdict::Ok,
                        reply.range ? QStringLiteral("%1 of its %2 addresses answered")
                                          .arg(reply.answered)
                                          .arg(reply.addresses)
                                    : QStringLiteral("answered"));
        } else if (!reply.range && elsewhere > 0) {
            report.Line(label, Verdict::Ok,
                        QStringLiteral("answered by %1 devices at other addresses, as a broadcast address is")
                            .arg(elsewhere));
        } else {
            report.Line(
                label, Verdict::Fail,
                QStringLiteral("no answer: a router or its firewall may stop unicast to UDP port 6666"),
                QStringLiteral("check the address, and that the router lets UDP 6666 through both ways"));
        }
    }
}

QString EchoText(const std::string& echo) {
    return QLatin1Char('"') + Escaped(QString::fromLatin1(echo.data(), static_cast<qsizetype>(echo.size()))) +
           QLatin1Char('"');
}

// A refused datagram with who sent it: another finder's request is told as such.
QString RefusedText(const IntakeTally::Refused& refused) {
    const QString sender =
        QStringLiteral("%1:%2").arg(QString::fromStdString(refused.sender.ip)).arg(refused.sender.port);
    if (!refused.request.empty()) {
        return QStringLiteral("refused from %1: a %2 request of another finder, not an answer")
            .arg(sender, Escaped(QString::fromLatin1(refused.request.data(),
                                                     static_cast<qsizetype>(refused.request.size()))));
    }
    return QStringLiteral("refused from %1, echo %2: %3")
        .arg(sender, EchoText(refused.echo), QString::fromStdString(RefusalReason(refused.verdict)));
}

// The networks a search goes out to, for the firewall's judges.
std::vector<LocalNetwork> SearchedNetworks(const std::vector<net::Ipv4Interface>& interfaces) {
    std::vector<LocalNetwork> networks;
    for (const net::Ipv4Interface& entry : interfaces) {
        const auto address = net::ParseDottedQuad(entry.address);
        if (entry.carriesBroadcast && address) {
            networks.push_back(
                {QString::fromStdString(entry.name), ntohl(*address), PrefixLength(entry.netmask)});
        }
    }
    return networks;
}

void ReportInterfaces(Report& report, const std::vector<net::Ipv4Interface>& interfaces) {
    if (interfaces.empty()) {
        report.Line(
            QStringLiteral("interfaces"), Verdict::Fail, QStringLiteral("no IPv4 interface is up"),
            QStringLiteral("connect to the network (ip link set DEVICE up, then DHCP or ip addr add)"));
    }
    for (const net::Ipv4Interface& entry : interfaces) {
        const QString name = QString::fromStdString(entry.name) + QLatin1Char(' ') +
                             QString::fromStdString(entry.address) + QLatin1Char('/') +
                             QString::number(PrefixLength(entry.netmask));
        if (!entry.carriesBroadcast) {
            report.Line(
                QStringLiteral("interface"), Verdict::Skipped,
                QStringLiteral("%1 skipped: %2, so no search goes out of it")
                    .arg(name, entry.pointToPoint ? QStringLiteral("a point-to-point link (a tunnel or VPN) "
                                                                   "carries no broadcast")
                                                  : QStringLiteral("it has no broadcast flag")));
            continue;
        }
        report.Line(QStringLiteral("interface"), Verdict::Ok,
                    name + QLatin1Char(' ') +
                        (entry.broadcast.empty()
                             ? QStringLiteral("no broadcast address of its own")
                             : QStringLiteral("broadcast ") + QString::fromStdString(entry.broadcast)));
    }
}

// Tells who holds the port, and returns the cause when it is held.
std::optional<QString> ReportPort(Report& report) {
    const PortReport port = InspectPort(protocol::ProtocolPort);
    if (port.free) {
        report.Line(QStringLiteral("port 6666"), Verdict::Ok, QStringLiteral("free"));
        return std::nullopt;
    }
    if (!port.holders.empty()) {
        QStringList pids;
        for (const PortHolder& holder : port.holders) {
            pids << QString::number(holder.pid);
        }
        report.Line(QStringLiteral("port 6666"), Verdict::Fail,
                    QStringLiteral("held by ") + HolderNames(port),
                    QStringLiteral("stop it: kill ") + pids.join(QLatin1Char(' ')));
        return QStringLiteral("Port 6666 is held by %1: the answers go to it, and Corvane cannot listen.")
            .arg(HolderNames(port));
    }
    const QString owner = port.sockets.empty()
                              ? QStringLiteral("another process")
                              : QStringLiteral("a process of user id %1").arg(port.sockets.front().uid);
    report.Line(QStringLiteral("port 6666"), Verdict::Fail, QStringLiteral("held by ") + owner,
                port.hiddenProcesses && !Root()
                    ? QStringLiteral("run as root to name it: sudo corvane-cli doctor")
                    : QStringLiteral("stop the program that listens on UDP 6666"));
    return QStringLiteral("Port 6666 is held by %1, and Corvane cannot listen.").arg(owner);
}

void ReportReceiveBuffer(Report& report) {
    QFile rmemFile(QStringLiteral("/proc/sys/net/core/rmem_max"));
    bool readable = rmemFile.open(QIODevice::ReadOnly);
    const long rmemMax = readable ? rmemFile.readAll().trimmed().toLong(&readable) : 0;
    constexpr long wanted = net::UdpEndpoint::WantedReceiveBuffer;
    if (!readable) {
        report.Line(QStringLiteral("receive buffer"), Verdict::Unknown,
                    QStringLiteral("cannot tell: /proc/sys/net/core/rmem_max cannot be read"));
    } else if (rmemMax >= wanted || Root()) {
        report.Line(QStringLiteral("receive buffer"), Verdict::Ok,
                    QStringLiteral("net.core.rmem_max is %1 bytes; Corvane asks for %2%3")
                        .arg(rmemMax)
                        .arg(wanted)
                        .arg(rmemMax >= wanted ? QString() : QStringLiteral(", which root is given anyway")));
    } else {
        report.Line(
            QStringLiteral("receive buffer"), Verdict::Warn,
            QStringLiteral("net.core.rmem_max is %1 bytes; Corvane asks for %2, so answers may be lost "
                           "when many devices answer at once")
                .arg(rmemMax)
                .arg(wanted),
            QStringLiteral("sudo sysctl -w net.core.rmem_max=%1").arg(wanted));
    }
}

// The firewall's verdict is read from its rules; answers that arrived outrank it.
void ReportFirewall(Report& report, const FirewallVerdict& firewall, std::size_t devices) {
    using State = FirewallVerdict::State;
    if (firewall.state == State::Drops && devices > 0) {
        report.Line(
            QStringLiteral("firewall"), Verdict::Warn,
            firewall.why + QStringLiteral("; yet devices answered, so this is a guess from the rules"),
            firewall.fix);
        return;
    }
    const Verdict verdict = firewall.state == State::Accepts ? Verdict::Ok
                            : firewall.state == State::Drops ? Verdict::Fail
                                                             : Verdict::Unknown;
    report.Line(QStringLiteral("firewall"), verdict, firewall.why, firewall.fix);
}

void ReportSearch(Report& report, const QString& label, const InterfaceSearch& search) {
    if (!search.failure.isEmpty()) {
        report.Line(label, Verdict::Fail, QStringLiteral("cannot search: ") + search.failure);
        return;
    }
    report.Line(label, search.devices > 0 ? Verdict::Ok : Verdict::Fail,
                QStringLiteral("%1 datagrams, %2 answers, %3 refused; %4 devices")
                    .arg(search.tally.datagrams)
                    .arg(search.tally.answers)
                    .arg(search.tally.refused)
                    .arg(search.devices));
    for (const IntakeTally::Refused& refused : search.tally.firstRefused) {
        report.More(RefusedText(refused));
    }
    if (search.tally.refused > search.tally.firstRefused.size()) {
        report.More(QStringLiteral("and %1 more refused")
                        .arg(search.tally.refused - search.tally.firstRefused.size()));
    }
}

// The most likely cause, from what the searches saw before what the rules suggest.
QString CauseOf(const std::vector<InterfaceSearch>& searches, const FirewallVerdict& firewall) {
    std::size_t devices = 0;
    std::size_t otherSearches = 0;
    std::size_t others = 0;
    std::size_t requests = 0;
    const InterfaceSearch* failed = nullptr;
    for (const InterfaceSearch& search : searches) {
        devices += search.devices;
        otherSearches += search.tally.refusedAsOtherSearch;
        others += search.tally.refused - search.tally.refusedAsOtherSearch;
        for (const IntakeTally::Refused& refused : search.tally.firstRefused) {
            requests += refused.request.empty() ? 0 : 1;
        }
        if (!failed && !search.failure.isEmpty()) {
            failed = &search;  // the first interface the search could not go out of
        }
    }
    if (devices > 0) {
        return QStringLiteral("Devices answer: nothing keeps them from being found.");
    }
    if (failed) {
        return QStringLiteral("The search could not go out of %1 (%2).").arg(failed->name, failed->failure);
    }
    if (otherSearches > 0) {
        return QStringLiteral(
            "Answers came for another search: another finder searches this network, or the "
            "devices answer late. Search again when it is done.");
    }
    if (requests > 0 && requests == others) {
        return QStringLiteral(
            "Only another finder's requests came: no device answered. Check that the devices "
            "are on and on this network.");
    }
    if (others > 0) {
        return QStringLiteral(
            "Datagrams came to port 6666 but none was an answer: something else on this "
            "network uses the port.");
    }
    if (firewall.state == FirewallVerdict::State::Drops) {
        return QStringLiteral("The firewall drops incoming UDP 6666, so the devices' answers never arrive.");
    }
    if (firewall.state == FirewallVerdict::State::CannotTell) {
        return QStringLiteral("No datagram arrived, and the firewall could not be judged: it may drop them.");
    }
    return QStringLiteral(
        "No device answered: check that the devices are on and on this network; for one "
        "behind a router, try corvane-cli scan --to ADDRESS.");
}

}  // namespace

void DeclareDoctor(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Checks what keeps devices from being found: the interfaces, port 6666, the receive "
                       "buffer limit, the firewall, and a live search out of each interface, then names the "
                       "most likely cause. Some checks say more when run as root."));
    DeclareWait(parser, QStringLiteral("Listen SECONDS on each interface (default 3)."));
    DeclareTargets(parser);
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
        labelWidth = std::max(
            labelWidth, DisplayWidth(QStringLiteral("search ") + QString::fromStdString(entry.name)) + 2);
    }
    Report report(labelWidth);
    ReportInterfaces(report, interfaces);
    std::optional<QString> cause = ReportPort(report);
    ReportReceiveBuffer(report);

    // The searches go first, so that what they saw can outrank what the firewall's rules suggest.
    const FirewallVerdict firewall = InspectFirewall(SearchedNetworks(interfaces));
    std::vector<InterfaceSearch> searches;
    std::size_t devices = 0;
    for (const net::Ipv4Interface& entry : interfaces) {
        if (entry.carriesBroadcast) {
            searches.push_back(SearchOn(entry, wait));
            devices += searches.back().devices;
        }
    }
    std::vector<TargetReply> replies;
    std::size_t elsewhere = 0;
    if (!targets.empty()) {
        searches.push_back(SearchTo(targets, wait, replies, elsewhere));
        devices += searches.back().devices;
    }
    DeviceMemory memory;
    for (const InterfaceSearch& search : searches) {
        for (const model::TDeviceInfo& device : search.heard) {
            memory.Heard(device, interfaces, TargetFor(device.Address, targets, interfaces));
        }
    }
    memory.Save();
    ReportFirewall(report, firewall, devices);
    for (const InterfaceSearch& search : searches) {
        ReportSearch(report, QStringLiteral("search ") + search.name, search);
    }
    ReportTargets(report, replies, elsewhere);
    if (interfaces.empty()) {
        cause = QStringLiteral("No IPv4 interface is up, so a search reaches no device.");
    }
    Write(stdout,
          QStringLiteral("\nMost likely cause: %1\n").arg(cause.value_or(CauseOf(searches, firewall))));
    return devices > 0 ? Done : NothingAnswered;
}

}  // namespace corvane::cli
