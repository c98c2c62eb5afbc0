#include "cli/doctor/Report.h"

#include <QFile>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/doctor/Reach.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli::doctor {

using firewall::FirewallCheck;
using net::PortHolder;
using net::PortReport;

namespace {

QString Counted(std::size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

bool Root() {
    return geteuid() == 0;
}

// Who holds the port when no process behind it can be named.
QString PortOwner(const PortReport& port) {
    return port.sockets.empty() ? QStringLiteral("another process")
                                : QStringLiteral("a process of user id %1").arg(port.sockets.front().uid);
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

QString TallyText(const IntakeTally& tally) {
    return QStringLiteral("%1, %2, %3 refused")
        .arg(Counted(tally.datagrams, "datagram", "datagrams"), Counted(tally.answers, "answer", "answers"))
        .arg(tally.refused);
}

}  // namespace

void Report::Line(const QString& label, Verdict verdict, const QString& text, const QString& fix) {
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

void Report::More(const QString& text) {
    Write(stdout, QString(labelWidth_ + VerdictWidth, QLatin1Char(' ')) + text + QLatin1Char('\n'));
}

// Answered where an address of it answered, or for a single address (a broadcast address, say) where
// devices answered at other addresses.
bool TargetAnswered(const TargetReply& reply, std::size_t elsewhere) {
    return reply.answered > 0 || (!reply.range && elsewhere > 0);
}

std::vector<TargetReply> SilentTargets(const std::vector<TargetReply>& replies, std::size_t elsewhere) {
    std::vector<TargetReply> silent;
    for (const TargetReply& reply : replies) {
        if (!TargetAnswered(reply, elsewhere)) {
            silent.push_back(reply);
        }
    }
    return silent;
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
        } else if (!reply.rangeInstead.isEmpty()) {
            report.Line(label, Verdict::Fail,
                        QStringLiteral("no answer: routers do not forward directed broadcasts unless set to"),
                        QStringLiteral("search the subnet as a range instead: --to ") + reply.rangeInstead);
        } else {
            report.Line(
                label, Verdict::Fail,
                QStringLiteral("no answer: a router or its firewall may stop unicast to UDP port 6666"),
                QStringLiteral("check the address, and that the router lets UDP 6666 through both ways"));
        }
    }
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
                             QString::number(entry.subnet.prefix);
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

void ReportPort(Report& report, const PortReport& port) {
    if (port.free) {
        report.Line(QStringLiteral("port 6666"), Verdict::Ok, QStringLiteral("free"));
        return;
    }
    if (!port.holders.empty()) {
        QStringList pids;
        for (const PortHolder& holder : port.holders) {
            pids << QString::number(holder.pid);
        }
        report.Line(QStringLiteral("port 6666"), Verdict::Fail,
                    QStringLiteral("held by ") + HolderNames(port),
                    QStringLiteral("stop it: kill ") + pids.join(QLatin1Char(' ')));
        return;
    }
    const QString owner = PortOwner(port);
    report.Line(QStringLiteral("port 6666"), Verdict::Fail, QStringLiteral("held by ") + owner,
                port.hiddenProcesses && !Root()
                    ? QStringLiteral("run as root to name it: sudo corvane-cli doctor")
                    : QStringLiteral("stop the program that listens on UDP 6666"));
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

namespace {

// Whether the copy drops the requests themselves on their way out, on some interface.
bool DropsRequests(const FirewallCheck& check) {
    return std::any_of(check.interfaces.begin(), check.interfaces.end(),
                       [](const firewall::InterfaceVerdict& verdict) {
                           return (!verdict.scan.passes && verdict.scan.requestDropped) ||
                                  (!verdict.get.passes && verdict.get.requestDropped);
                       });
}

}  // namespace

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
    if (!searches.interfaces.empty() && !searches.searchedAs.isEmpty()) {
        report.More(QStringLiteral("searched with the requests of ") + searches.searchedAs);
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

namespace {

// The targets that nothing answered within: those a router or its firewall may keep away, and another
// subnet's broadcast addresses, which routers do not forward, with the ranges to search instead.
QString UnansweredTargetsSentence(const std::vector<TargetReply>& silent) {
    QStringList unicast;
    QStringList broadcasts;
    QStringList ranges;
    for (const TargetReply& reply : silent) {
        (reply.rangeInstead.isEmpty() ? unicast : broadcasts) << Escaped(reply.typed);
        if (!reply.rangeInstead.isEmpty()) {
            ranges << QStringLiteral("--to ") + reply.rangeInstead;
        }
    }
    QStringList sentences;
    if (!unicast.isEmpty()) {
        sentences << QStringLiteral(
                         "Nothing answered within %1: no device is there, or a router or its firewall "
                         "stops unicast to UDP port 6666.")
                         .arg(unicast.join(QStringLiteral(", ")));
    }
    if (!broadcasts.isEmpty()) {
        sentences << QStringLiteral(
                         "Nothing answered within %1%2: routers do not forward directed broadcasts "
                         "unless set to; search %3 instead: %4.")
                         .arg(broadcasts.join(QStringLiteral(", ")),
                              unicast.isEmpty() ? QString() : QStringLiteral(" either"),
                              ranges.size() == 1 ? QStringLiteral("the subnet as a range")
                                                 : QStringLiteral("the subnets as ranges"),
                              ranges.join(QLatin1Char(' ')));
    }
    return QStringLiteral("Most likely cause: ") + sentences.join(QLatin1Char(' '));
}

// The first interface the search could not go out of.
const InterfaceSearch* FirstFailed(const Searches& searches) {
    for (const InterfaceSearch& search : searches.interfaces) {
        if (!search.failure.isEmpty()) {
            return &search;
        }
    }
    return nullptr;
}

}  // namespace

Findings FindingsOf(const std::vector<net::Ipv4Interface>& interfaces, const PortReport& port,
                    const Searches& searches, const FirewallCheck& firewall) {
    Findings findings;
    findings.interfaceUp = !interfaces.empty();
    findings.portHeld = !port.free;
    findings.portHolderNamed = !port.holders.empty();
    findings.searchFailed = FirstFailed(searches) != nullptr;
    findings.firewallDropsRequests = DropsRequests(firewall);
    findings.firewallDropsScan = Drops(firewall, true);
    findings.firewallDropsGet = Drops(firewall, false);
    findings.firewallUntried = firewall.state == FirewallCheck::State::CannotTell;
    findings.devices = searches.devices;
    findings.silentTargets = searches.silentTargets.size();
    findings.refusedAsOtherSearch = searches.tally.refusedAsOtherSearch;
    findings.refusedOther = searches.tally.refused - searches.tally.refusedAsOtherSearch;
    for (const IntakeTally::Refused& refused : searches.tally.firstRefused) {
        findings.requests += refused.request.empty() ? 0 : 1;
    }
    return findings;
}

QString CauseSentence(Cause cause, const Searches& searches, const PortReport& port,
                      const reach::ReachCheck& reach) {
    switch (cause) {
        case Cause::NoInterface:
            return QStringLiteral(
                "Most likely cause: No IPv4 interface is up, so a search reaches no device.");
        case Cause::PortHeldByKnownProcess:
            return QStringLiteral(
                       "Most likely cause: Port 6666 is held by %1: the answers go to it, and Corvane cannot "
                       "listen.")
                .arg(net::HolderNames(port));
        case Cause::PortHeld:
            return QStringLiteral("Most likely cause: Port 6666 is held by %1, and Corvane cannot listen.")
                .arg(PortOwner(port));
        case Cause::SearchCannotGoOut: {
            const InterfaceSearch* failed = FirstFailed(searches);
            return QStringLiteral("Most likely cause: The search could not go out of %1 (%2).")
                .arg(failed ? failed->name : QString(), failed ? failed->failure : QString());
        }
        case Cause::FirewallDropsRequests:
            return QStringLiteral(
                "Most likely cause: The firewall drops the search's requests (UDP 6666) on their way out, "
                "so no device is ever asked.");
        case Cause::FirewallDropsAnswers:
            return QStringLiteral(
                "Most likely cause: The firewall drops the devices' answers (UDP 6666), so they are never "
                "heard.");
        case Cause::FirewallDropsGetAnswers:
            return QStringLiteral(
                "Most likely cause: The firewall drops the answers to GET (UDP 6666), so details cannot "
                "reach the devices that a search finds.");
        case Cause::RoutingDropsAnswers:
        case Cause::RoutingMisdirectsGet:
        case Cause::RememberedDeviceSilent:
            return ReachSentence(cause, reach);
        case Cause::TargetUnanswered:
            return UnansweredTargetsSentence(searches.silentTargets);
        case Cause::AllIsWell:
            return QStringLiteral("All is well: %1 answered, and nothing keeps %2 from being found.")
                .arg(Counted(searches.devices, "device", "devices"),
                     searches.devices == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        case Cause::AnotherSearch:
            return QStringLiteral(
                "Most likely cause: Answers came for another search: another finder searches this network, "
                "or the devices answer late. Search again when it is done.");
        case Cause::OnlyOtherFindersRequests:
            return QStringLiteral(
                "Most likely cause: Only another finder's requests came: no device answered. Check that the "
                "devices are on and on this network.");
        case Cause::PortUsedByOther:
            return QStringLiteral(
                "Most likely cause: Datagrams came to port 6666 but none was an answer: something else on "
                "this network uses the port.");
        case Cause::FirewallUntried:
            return QStringLiteral(
                "Most likely cause: No datagram arrived, and the firewall could not be tried: it may drop "
                "them.");
        case Cause::NoAnswer:
            break;
    }
    return QStringLiteral(
        "Most likely cause: No device answered: check that the devices are on and on this network; for one "
        "behind a router, try corvane-cli scan --to ADDRESS.");
}

}  // namespace corvane::cli::doctor
