// corvane-cli doctor: each thing that keeps devices from being found, checked in turn, with a verdict,
// the command that mends it, and at the end the most likely cause.
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>

#include "cli/Command.h"
#include "cli/Devices.h"
#include "cli/ExitStatus.h"
#include "cli/Firewall.h"
#include "cli/PortHolder.h"
#include "cli/Search.h"
#include "cli/Terminal.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"
#include "protocol/ControlBytes.h"

namespace corvane::cli {
namespace {

constexpr int LabelWidth = 16;
constexpr int VerdictWidth = 6;

enum class Verdict { Ok, Warn, Fail, Unknown, Skipped };

class Report {
  public:
    void Line(const QString& label, Verdict verdict, const QString& text, const QString& fix = {}) {
        static const char* const words[] = {"ok", "warn", "FAIL", "?", "skip"};
        static const Tone tones[] = {Tone::Good, Tone::Warning, Tone::Bad, Tone::Warning, Tone::Heading};
        const auto index = static_cast<std::size_t>(verdict);
        const QString indent(LabelWidth + VerdictWidth, QLatin1Char(' '));
        QString out = Padded(label, LabelWidth) +
                      painter_.Paint(Padded(QString::fromLatin1(words[index]), VerdictWidth), tones[index]) +
                      text + QLatin1Char('\n');
        if (!fix.isEmpty()) {
            out += indent + QStringLiteral("fix: ") + fix + QLatin1Char('\n');
        }
        Write(stdout, out);
    }
    void More(const QString& text) {
        Write(stdout, QString(LabelWidth + VerdictWidth, QLatin1Char(' ')) + text + QLatin1Char('\n'));
    }

  private:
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
    std::size_t devices = 0;
    IntakeTally tally;
    QString failure;  // the endpoint's error, when the search could not be made
};

InterfaceSearch SearchOn(const net::Ipv4Interface& entry, std::chrono::milliseconds wait) {
    InterfaceSearch result;
    try {
        net::UdpEndpoint endpoint;
        Search search(endpoint, [address = entry.address] { return std::vector<std::string>{address}; });
        search.Start();
        search.Listen(wait);
        endpoint.SetReadHandler({});
        result.devices = search.Devices().Count();
        result.tally = search.Tally();
    } catch (const net::SocketError& error) {
        result.failure =
            QString::fromStdString(error.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    }
    return result;
}

QString EchoText(const std::string& echo) {
    return QLatin1Char('"') + Escaped(QString::fromLatin1(echo.data(), static_cast<qsizetype>(echo.size()))) +
           QLatin1Char('"');
}

}  // namespace

void DeclareDoctor(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Checks what keeps devices from being found: the interfaces, port 6666, the receive "
                       "buffer limit, the firewall, and a live search out of each interface, then names the "
                       "most likely cause. Some checks say more when run as root."));
    DeclareWait(parser, QStringLiteral("Listen SECONDS on each interface (default 3)."));
}

int RunDoctor(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("doctor takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    const std::chrono::milliseconds wait = WaitTime(parser, DefaultSearchTime);
    Report report;
    std::optional<QString> cause;

    // The interfaces.
    const std::vector<net::Ipv4Interface> interfaces = net::GetLocalIPv4Interfaces();
    if (interfaces.empty()) {
        report.Line(
            QStringLiteral("interfaces"), Verdict::Fail, QStringLiteral("no IPv4 interface is up"),
            QStringLiteral("connect to the network (ip link set DEVICE up, then DHCP or ip addr add)"));
        cause = QStringLiteral("No IPv4 interface is up, so a search reaches no device.");
    }
    for (const net::Ipv4Interface& entry : interfaces) {
        if (!entry.carriesBroadcast) {
            report.Line(
                QStringLiteral("interface"), Verdict::Skipped,
                QStringLiteral("%1 %2/%3 skipped: %4, so no search goes out of it")
                    .arg(QString::fromStdString(entry.name), QString::fromStdString(entry.address))
                    .arg(PrefixLength(entry.netmask))
                    .arg(entry.pointToPoint
                             ? QStringLiteral("a point-to-point link (a tunnel or VPN) carries no broadcast")
                             : QStringLiteral("it has no broadcast flag")));
            continue;
        }
        report.Line(QStringLiteral("interface"), Verdict::Ok,
                    QStringLiteral("%1 %2/%3 %4")
                        .arg(QString::fromStdString(entry.name), QString::fromStdString(entry.address))
                        .arg(PrefixLength(entry.netmask))
                        .arg(entry.broadcast.empty()
                                 ? QStringLiteral("no broadcast address of its own")
                                 : QStringLiteral("broadcast ") + QString::fromStdString(entry.broadcast)));
    }

    // The port.
    const PortReport port = InspectPort(protocol::ProtocolPort);
    if (port.free) {
        report.Line(QStringLiteral("port 6666"), Verdict::Ok, QStringLiteral("free"));
    } else if (!port.holders.empty()) {
        QStringList names;
        QStringList pids;
        for (const PortHolder& holder : port.holders) {
            names << QStringLiteral("%1 (pid %2)")
                         .arg(Escaped(QString::fromStdString(holder.name)))
                         .arg(holder.pid);
            pids << QString::number(holder.pid);
        }
        report.Line(QStringLiteral("port 6666"), Verdict::Fail,
                    QStringLiteral("held by ") + names.join(QStringLiteral(", ")),
                    QStringLiteral("stop it: kill ") + pids.join(QLatin1Char(' ')));
        cause = QStringLiteral("Port 6666 is held by %1: the answers go to it, and Corvane cannot listen.")
                    .arg(names.join(QStringLiteral(", ")));
    } else {
        const QString owner = port.sockets.empty()
                                  ? QStringLiteral("another process")
                                  : QStringLiteral("a process of user id %1").arg(port.sockets.front().uid);
        report.Line(QStringLiteral("port 6666"), Verdict::Fail, QStringLiteral("held by ") + owner,
                    port.hiddenProcesses && !Root()
                        ? QStringLiteral("run as root to name it: sudo corvane-cli doctor")
                        : QStringLiteral("stop the program that listens on UDP 6666"));
        cause = QStringLiteral("Port 6666 is held by %1, and Corvane cannot listen.").arg(owner);
    }

    // The receive buffer.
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

    // The firewall.
    const FirewallVerdict firewall = InspectFirewall(protocol::ProtocolPort);
    const Verdict firewallVerdict = firewall.state == FirewallVerdict::State::Accepts ? Verdict::Ok
                                    : firewall.state == FirewallVerdict::State::Drops ? Verdict::Fail
                                                                                      : Verdict::Unknown;
    report.Line(QStringLiteral("firewall"), firewallVerdict, firewall.why, firewall.fix);
    if (firewall.state == FirewallVerdict::State::Drops && !cause) {
        cause = QStringLiteral("The firewall drops incoming UDP 6666, so the devices' answers never arrive.");
    }

    // A live search out of each interface.
    std::size_t devices = 0;
    std::size_t otherSearches = 0;
    std::size_t notAnswers = 0;
    for (const net::Ipv4Interface& entry : interfaces) {
        if (!entry.carriesBroadcast) {
            continue;
        }
        const QString label = QStringLiteral("search ") + QString::fromStdString(entry.name);
        const InterfaceSearch search = SearchOn(entry, wait);
        if (!search.failure.isEmpty()) {
            report.Line(label, Verdict::Fail, QStringLiteral("cannot search: ") + search.failure);
            continue;
        }
        devices += search.devices;
        report.Line(label, search.devices > 0 ? Verdict::Ok : Verdict::Fail,
                    QStringLiteral("%1 datagrams, %2 answers, %3 refused; %4 devices")
                        .arg(search.tally.datagrams)
                        .arg(search.tally.answers)
                        .arg(search.tally.refused)
                        .arg(search.devices));
        otherSearches += search.tally.refusedAsOtherSearch;
        notAnswers += search.tally.refused - search.tally.refusedAsOtherSearch;
        for (const IntakeTally::Refused& refused : search.tally.firstRefused) {
            report.More(
                QStringLiteral("refused, echo %1: %2")
                    .arg(EchoText(refused.echo), QString::fromStdString(RefusalReason(refused.verdict))));
        }
        if (search.tally.refused > search.tally.firstRefused.size()) {
            report.More(QStringLiteral("and %1 more refused")
                            .arg(search.tally.refused - search.tally.firstRefused.size()));
        }
    }

    if (!cause) {
        if (devices > 0) {
            cause = QStringLiteral("Devices answer: nothing keeps them from being found.");
        } else if (otherSearches > 0) {
            cause = QStringLiteral(
                "Answers came for another search: another finder searches this network, or the "
                "devices answer late. Search again when it is done.");
        } else if (notAnswers > 0) {
            cause = QStringLiteral(
                "Datagrams came to port 6666 but none was an answer: something else on this "
                "network uses the port.");
        } else if (firewall.state == FirewallVerdict::State::CannotTell) {
            cause = QStringLiteral(
                "No datagram arrived, and the firewall could not be checked: it may drop them.");
        } else {
            cause = QStringLiteral(
                "No device answered: check that the devices are on and on this network; for one "
                "behind a router, try corvane-cli scan --to ADDRESS.");
        }
    }
    Write(stdout, QStringLiteral("\nMost likely cause: %1\n").arg(cause.value_or(QString())));
    return devices > 0 ? Done : NothingAnswered;
}

}  // namespace corvane::cli
