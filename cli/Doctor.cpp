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
#include "cli/RememberedTargets.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "cli/firewall/Check.h"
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

std::uint32_t HostOrder(const std::string& dotted) {
    const auto address = net::ParseDottedQuad(dotted);
    return address ? ntohl(*address) : 0;
}

QString Counted(std::size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// While doctor works, a terminal shows what it is doing on a line that the report then takes over.
class Progress {
  public:
    Progress() : shown_(isatty(fileno(stdout)) == 1) {}
    void Tell(const QString& text) {
        if (shown_) {
            Write(stdout, QStringLiteral("\r\x1b[K") + text);
        }
    }
    void Clear() { Tell({}); }

  private:
    bool shown_;
};

// Asks for the effective user, so it is also true under sudo.
bool Root() {
    return geteuid() == 0;
}

// What the search heard on one interface.
struct InterfaceSearch {
    QString name;
    std::string localAddress;
    std::uint32_t address = 0;
    int prefix = 32;
    std::vector<std::uint32_t> heard;
    std::size_t devices = 0;
    QString failure;  // the endpoint's error, when the search could not go out of it
};

// One search out of every interface at once, as scan makes it: all of them within one wait.
struct Searches {
    std::vector<InterfaceSearch> interfaces;
    IntakeTally tally;
    std::size_t devices = 0;
    std::vector<model::TDeviceInfo> heard;
};

QString ErrorText(const std::string& error) {
    return QString::fromStdString(error).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
}

Searches SearchAll(const std::vector<net::Ipv4Interface>& interfaces, std::chrono::milliseconds wait) {
    Searches searches;
    std::vector<std::string> addresses;
    for (const net::Ipv4Interface& entry : interfaces) {
        if (entry.carriesBroadcast) {
            searches.interfaces.push_back({QString::fromStdString(entry.name),
                                           entry.address,
                                           HostOrder(entry.address),
                                           PrefixLength(entry.netmask),
                                           {},
                                           0,
                                           {}});
            addresses.push_back(entry.address);
        }
    }
    if (addresses.empty()) {
        return searches;
    }
    try {
        net::UdpEndpoint endpoint;
        Search search(endpoint, [addresses] { return addresses; });
        search.Start({}, [&](const model::TDeviceInfo& device) {
            const QString name = InterfaceTowards(device.Address, interfaces).interfaceName;
            for (InterfaceSearch& each : searches.interfaces) {
                if (each.name == name) {
                    each.heard.push_back(HostOrder(device.Address));
                    ++each.devices;
                }
            }
        });
        search.Listen(wait);
        endpoint.SetReadHandler({});
        searches.devices = search.Devices().Count();
        searches.tally = search.Tally();
        searches.heard = search.Devices().Entries();
        for (const net::SendFailure& failure : search.SendFailures()) {
            for (InterfaceSearch& each : searches.interfaces) {
                if (each.localAddress == failure.source) {
                    each.failure = ErrorText(failure.error);
                }
            }
        }
    } catch (const net::SocketError& error) {
        for (InterfaceSearch& each : searches.interfaces) {
            each.failure = ErrorText(error.what());
        }
    }
    return searches;
}

// What the targets of --to answered, one by one.
struct TargetReply {
    QString typed;
    bool range = false;
    std::size_t addresses = 0;
    std::size_t answered = 0;  // of its addresses
};

// What the search to the targets of --to brought.
struct TargetSearch {
    std::size_t devices = 0;
    IntakeTally tally;
    QString failure;  // the endpoint's error, when the search could not be made
    std::vector<model::TDeviceInfo> heard;
};

// One search to every target at once, instead of the broadcast; answers from an address that no target
// holds (a broadcast address is answered by the devices of its subnet) are counted in elsewhere.
TargetSearch SearchTo(const std::vector<net::SearchTarget>& targets, std::chrono::milliseconds wait,
                      std::vector<TargetReply>& replies, std::size_t& elsewhere) {
    TargetSearch result;
    try {
        net::UdpEndpoint endpoint;
        Search search(endpoint, {});
        search.Start(targets, false);
        search.Listen(wait);
        endpoint.SetReadHandler({});
        result.devices = search.Devices().Count();
        result.tally = search.Tally();
        result.heard = search.Devices().Entries();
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
        result.failure = ErrorText(error.what());
    }
    return result;
}

// What doctor heard joins what corvane-cli remembers, as scan's devices do.
void RememberHeard(const std::vector<model::TDeviceInfo>& broadcast,
                   const std::vector<model::TDeviceInfo>& targeted,
                   const std::vector<net::SearchTarget>& targets, const std::vector<net::Ipv4Interface>& up) {
    DeviceMemory memory;
    for (const model::TDeviceInfo& device : broadcast) {
        memory.Heard(device, up);
    }
    for (const model::TDeviceInfo& device : targeted) {
        memory.Heard(device, up, TargetFor(device.Address, targets, up));
    }
    memory.Save();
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

// Latin-1 maps each byte to one character, and the size is passed along, so even zero bytes and
// invalid UTF-8 reach Escaped without loss.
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
        report.Line(
            QStringLiteral("interface"), Verdict::Ok,
            name + QStringLiteral(", searched by broadcast to 255.255.255.255") +
                (entry.broadcast.empty() ? QString()
                                         : QStringLiteral(" (its own broadcast address is ") +
                                               QString::fromStdString(entry.broadcast) + QLatin1Char(')')));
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
        return QStringLiteral(
                   "Most likely cause: Port 6666 is held by %1: the answers go to it, and Corvane cannot "
                   "listen.")
            .arg(HolderNames(port));
    }
    const QString owner = port.sockets.empty()
                              ? QStringLiteral("another process")
                              : QStringLiteral("a process of user id %1").arg(port.sockets.front().uid);
    report.Line(QStringLiteral("port 6666"), Verdict::Fail, QStringLiteral("held by ") + owner,
                port.hiddenProcesses && !Root()
                    ? QStringLiteral("run as root to name it: sudo corvane-cli doctor")
                    : QStringLiteral("stop the program that listens on UDP 6666"));
    return QStringLiteral("Most likely cause: Port 6666 is held by %1, and Corvane cannot listen.")
        .arg(owner);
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

using firewall::FirewallCheck;

QString AnswerKinds(bool scan, bool get) {
    return scan && get ? QStringLiteral("the answers to SCAN and GET")
           : scan      ? QStringLiteral("the answers to SCAN")
                       : QStringLiteral("the answers to GET");
}

QString DropText(const firewall::AnswerVerdict& verdict) {
    if (!verdict.place) {
        return verdict.dropped;
    }
    const QString text =
        verdict.requestDropped
            ? QStringLiteral("never asked for: the requests are dropped on their way out by %1: %2")
            : QStringLiteral("dropped by %1: %2");
    return text.arg(firewall::OwnerName(verdict.place->owner), firewall::Describe(*verdict.place));
}

// The kernel's verdict on each interface, from the private copy; what the search heard stands beside it.
void ReportFirewall(Report& report, const FirewallCheck& check) {
    if (check.state == FirewallCheck::State::CannotTell) {
        report.Line(QStringLiteral("firewall"), Verdict::Unknown, check.why);
        return;
    }
    if (!check.why.isEmpty()) {
        report.Line(QStringLiteral("firewall"), Verdict::Fail, check.why, check.panicFix);
        return;
    }
    for (const firewall::InterfaceVerdict& verdict : check.interfaces) {
        const QString label = QStringLiteral("firewall ") + verdict.name;
        QStringList fix;
        for (const firewall::Fix& each : verdict.fixes) {
            fix << each.commands;
            if (!each.keep.isEmpty()) {
                fix << each.keep;
            }
        }
        const bool newPass = verdict.newScan.passes && verdict.newGet.passes;
        if (verdict.scan.passes && verdict.get.passes) {
            report.Line(label, Verdict::Ok,
                        QStringLiteral("the answers to SCAN and GET from %1 pass the host's rules")
                            .arg(verdict.aboutHeard && !newPass ? verdict.heard : verdict.subnet));
        }
        const bool same = !verdict.scan.passes && !verdict.get.passes &&
                          DropText(verdict.scan) == DropText(verdict.get) &&
                          verdict.scan.from == verdict.get.from;
        for (const auto& [answer, scan] : {std::pair{&verdict.scan, true}, std::pair{&verdict.get, false}}) {
            if (answer->passes || (same && !scan)) {
                continue;
            }
            report.Line(label, Verdict::Fail,
                        QStringLiteral("%1 from %2 are %3")
                            .arg(AnswerKinds(scan, !scan || same), answer->from, DropText(*answer)),
                        fix.join(QLatin1Char('\n')));
            fix.clear();
        }
        if (verdict.aboutHeard && !newPass) {
            // The rules keep other addresses out: perhaps on purpose, so no fix widens them.
            const firewall::AnswerVerdict& first = verdict.newScan.passes ? verdict.newGet : verdict.newScan;
            report.Line(
                label, Verdict::Warn,
                QStringLiteral("%1 from new devices of %2 (tried from %3) are %4; the verdict above is "
                               "about the devices heard, and no fix lets others in")
                    .arg(AnswerKinds(!verdict.newScan.passes, !verdict.newGet.passes), verdict.subnet,
                         verdict.probedFrom, DropText(first)));
        }
        if (!verdict.heardDropped.isEmpty()) {
            // Heard all the same: their answers belonged to an earlier request, such as a GET of details.
            report.More(
                QStringLiteral("its search heard devices whose answers the copy drops: %1; they answered "
                               "within a connection that an earlier request made (a GET of details)")
                    .arg(verdict.heardDropped.join(QStringLiteral(", "))));
        }
    }
    if (!check.judgedFor.isEmpty()) {
        report.More(check.judgedFor);
    }
    for (const QString& note : check.notes) {
        report.More(note);
    }
}

bool Drops(const FirewallCheck& check, bool scan) {
    if (!check.why.isEmpty() && check.state == FirewallCheck::State::Drops) {
        return true;
    }
    for (const firewall::InterfaceVerdict& verdict : check.interfaces) {
        if (!(scan ? verdict.scan : verdict.get).passes) {
            return true;
        }
    }
    return false;
}

QString TallyText(const IntakeTally& tally) {
    return QStringLiteral("%1, %2, %3 refused")
        .arg(Counted(tally.datagrams, "datagram", "datagrams"), Counted(tally.answers, "answer", "answers"))
        .arg(tally.refused);
}

// The search to the targets, on a line of its own after the interfaces' searches.
void ReportTargetSearch(Report& report, const TargetSearch& search) {
    const QString label = QStringLiteral("search --to");
    if (!search.failure.isEmpty()) {
        report.Line(label, Verdict::Fail, QStringLiteral("cannot search: ") + search.failure);
        return;
    }
    report.Line(
        label, search.devices > 0 ? Verdict::Ok : Verdict::Fail,
        TallyText(search.tally) + QStringLiteral("; ") + Counted(search.devices, "device", "devices"));
}

// Each interface with the devices heard on it; what arrived in all is on the line of the only one, or
// on a line of its own after several.
void ReportSearches(Report& report, const Searches& searches) {
    const bool alone = searches.interfaces.size() == 1;
    for (const InterfaceSearch& search : searches.interfaces) {
        const QString label = QStringLiteral("search ") + search.name;
        if (!search.failure.isEmpty()) {
            report.Line(label, Verdict::Fail, QStringLiteral("cannot search: ") + search.failure);
        } else {
            const QString devices = Counted(search.devices, "device", "devices");
            report.Line(label, search.devices > 0 ? Verdict::Ok : Verdict::Fail,
                        alone ? TallyText(searches.tally) + QStringLiteral("; ") + devices : devices);
        }
    }
    if (searches.interfaces.empty() || (alone && !searches.interfaces.front().failure.isEmpty())) {
        return;
    }
    if (!alone) {
        report.Line(QStringLiteral("answers"), searches.tally.answers > 0 ? Verdict::Ok : Verdict::Fail,
                    TallyText(searches.tally) + QStringLiteral("; ") +
                        Counted(searches.devices, "device", "devices") + QStringLiteral(" in all"));
    }
    const IntakeTally& tally = searches.tally;
    for (const IntakeTally::Refused& refused : tally.firstRefused) {
        report.More(RefusedText(refused));
    }
    if (tally.refused > tally.firstRefused.size()) {
        report.More(QStringLiteral("and %1 more refused").arg(tally.refused - tally.firstRefused.size()));
    }
}

// The most likely cause, from what the searches saw before what the rules suggest.
QString CauseOf(const Searches& searches, const FirewallCheck& firewall) {
    const std::size_t devices = searches.devices;
    const std::size_t otherSearches = searches.tally.refusedAsOtherSearch;
    const std::size_t others = searches.tally.refused - searches.tally.refusedAsOtherSearch;
    std::size_t requests = 0;
    for (const IntakeTally::Refused& refused : searches.tally.firstRefused) {
        requests += refused.request.empty() ? 0 : 1;
    }
    const InterfaceSearch* failed = nullptr;
    for (const InterfaceSearch& search : searches.interfaces) {
        if (!failed && !search.failure.isEmpty()) {
            failed = &search;  // the first interface the search could not go out of
        }
    }
    if (failed) {
        return QStringLiteral("Most likely cause: The search could not go out of %1 (%2).")
            .arg(failed->name, failed->failure);
    }
    if (Drops(firewall, true)) {
        return QStringLiteral(
            "Most likely cause: The firewall drops the devices' answers (UDP 6666), so they are never "
            "heard.");
    }
    if (Drops(firewall, false)) {
        return QStringLiteral(
            "Most likely cause: The firewall drops the answers to GET (UDP 6666), so details cannot reach "
            "the "
            "devices that a search finds.");
    }
    if (devices > 0) {
        return QStringLiteral("All is well: %1 answered, and nothing keeps them from being found.")
            .arg(Counted(devices, "device", "devices"));
    }
    if (otherSearches > 0) {
        return QStringLiteral(
            "Most likely cause: Answers came for another search: another finder searches this network, or "
            "the "
            "devices answer late. Search again when it is done.");
    }
    if (requests > 0 && requests == others) {
        return QStringLiteral(
            "Most likely cause: Only another finder's requests came: no device answered. Check that the "
            "devices "
            "are on and on this network.");
    }
    if (others > 0) {
        return QStringLiteral(
            "Most likely cause: Datagrams came to port 6666 but none was an answer: something else on this "
            "network uses the port.");
    }
    if (firewall.state == FirewallCheck::State::CannotTell) {
        return QStringLiteral(
            "Most likely cause: No datagram arrived, and the firewall could not be tried: it may drop them.");
    }
    return QStringLiteral(
        "Most likely cause: No device answered: check that the devices are on and on this network; for one "
        "behind a router, try corvane-cli scan --to ADDRESS.");
}

}  // namespace

void DeclareDoctor(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Checks what keeps devices from being found: the interfaces, port 6666, the receive "
                       "buffer limit, a live search out of every interface at once, and the firewall, whose "
                       "rules root lets it try in a private copy of this host's network; then names the most "
                       "likely cause."));
    DeclareWait(parser,
                QStringLiteral("Listen SECONDS for the answers, on every interface at once (default 3)."));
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
        if (entry.carriesBroadcast) {  // each has a line of its firewall and of its search
            labelWidth =
                std::max(labelWidth,
                         DisplayWidth(QStringLiteral("firewall ") + QString::fromStdString(entry.name)) + 2);
        }
    }
    Report report(labelWidth);
    ReportInterfaces(report, interfaces);
    std::optional<QString> cause = ReportPort(report);
    ReportReceiveBuffer(report);

    // The search goes first: the addresses it heard are probed in the private copy.
    Progress progress;
    progress.Tell(QStringLiteral("searching…"));
    Searches searches = SearchAll(interfaces, wait);
    std::vector<TargetReply> replies;
    std::size_t elsewhere = 0;
    const TargetSearch targeted =
        targets.empty() ? TargetSearch{} : SearchTo(targets, wait, replies, elsewhere);
    RememberHeard(searches.heard, targeted.heard, targets, interfaces);
    progress.Tell(QStringLiteral("trying the rules in a private copy…"));
    std::vector<firewall::Searched> searched;
    for (const InterfaceSearch& search : searches.interfaces) {
        // Also where the search could not go out: the copy tells whether answers would come in.
        searched.push_back({search.name, search.address, search.prefix, search.heard});
    }
    const FirewallCheck firewall = firewall::CheckFirewall(searched);
    progress.Clear();
    ReportFirewall(report, firewall);
    ReportSearches(report, searches);
    if (!targets.empty()) {
        ReportTargetSearch(report, targeted);
        ReportTargets(report, replies, elsewhere);
        searches.devices += targeted.devices;  // the devices the targets found count as found
    }
    if (interfaces.empty()) {
        cause = QStringLiteral("Most likely cause: No IPv4 interface is up, so a search reaches no device.");
    }
    Write(stdout, QStringLiteral("\n%1\n").arg(cause.value_or(CauseOf(searches, firewall))));
    // Answers to GET that the firewall drops make details fail, even where a search finds devices.
    return searches.devices > 0 && !Drops(firewall, true) && !Drops(firewall, false) ? Done : NothingAnswered;
}

}  // namespace corvane::cli
