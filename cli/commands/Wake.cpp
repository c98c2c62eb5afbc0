// corvane-cli wake: the Wake-on-LAN magic packet for a sleeping device, then a search until it answers.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/Interfaces.h"
#include "cli/Search.h"
#include "cli/WakeRepeats.h"
#include "cli/commands/Command.h"
#include "cli/output/ProgressLine.h"
#include "cli/output/Terminal.h"
#include "net/HostAddress.h"
#include "net/Ipv4Subnet.h"
#include "net/LocalAddresses.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"
#include "net/WakeSender.h"

namespace corvane::cli {
namespace {

// A device boots in tens of seconds; two minutes covers a slow one with disks to check.
constexpr std::chrono::milliseconds DefaultWakeWait{120000};
// Each search of the wait listens this long, with its copies, before the next begins: a device that
// comes up between two is heard within a few seconds.
constexpr std::chrono::milliseconds SearchRound{4000};
constexpr std::chrono::milliseconds DetailGiveUp{2000};

// The device that DEVICE names: a remembered one, or only its MAC.
struct WakeTarget {
    protocol::MacAddress mac{};
    std::optional<memory::KnownDevice> known;
};

// typed as a shell takes it back: as it is when it holds nothing a shell acts on, else in single quotes.
QString ShellWord(const QString& typed) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.,:@%+=/-]+$"));
    if (plain.match(typed).hasMatch()) {
        return typed;
    }
    return QLatin1Char('\'') + QString(typed).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

WakeTarget ChooseTarget(const DeviceMemory& memory, const QString& typed) {
    const std::vector<const memory::KnownDevice*> named = NamedOnce(memory.Known(), typed);
    const std::optional<protocol::MacAddress> mac =
        protocol::ParseMacAddress(typed.toLocal8Bit().toStdString());
    if (named.empty() && !mac) {
        throw UsageError(Quoted(typed) +
                         " is neither a remembered device nor a MAC address (corvane-cli known lists the "
                         "remembered ones)");
    }
    WakeTarget target;
    if (!named.empty()) {
        target.known = *named.front();
        const std::optional<protocol::MacAddress> knownMac = protocol::ParseMacAddress(named.front()->mac);
        if (!knownMac && !mac) {
            throw UsageError(Quoted(typed) +
                             " is remembered without its MAC address, which its details tell: while it is "
                             "awake, ask for them with corvane-cli details " +
                             Escaped(ShellWord(typed)).toStdString() +
                             ", then wake it; or wake it by its MAC");
        }
        target.mac = mac ? *mac : *knownMac;
    } else {
        target.mac = *mac;
    }
    return target;
}

// The broadcast address of the subnet a device beyond a router is on: the target's when it was a range,
// else that of the /24 around its address, the usual size of such a subnet.
std::string RemoteBroadcast(const memory::KnownDevice& device) {
    net::Ipv4Subnet subnet{net::ParseDottedQuad(device.address).value_or(net::Ipv4()), 24};
    const std::size_t slash = device.target.find('/');
    if (slash != std::string::npos) {
        const int prefix = std::atoi(device.target.c_str() + slash + 1);
        const std::optional<net::Ipv4> network = net::ParseDottedQuad(device.target.substr(0, slash));
        if (network && prefix >= 8 && prefix <= 30) {
            subnet = {*network, prefix};
        }
    }
    return net::DottedText(subnet.Broadcast());
}

// The interface's broadcast address, or its subnet's where it was given none of its own.
std::string SubnetBroadcast(const net::Ipv4Interface& entry) {
    if (!entry.broadcast.empty()) {
        return entry.broadcast;
    }
    return net::DottedText(entry.subnet.Broadcast());
}

std::vector<net::WakeRoute> RoutesFor(const WakeTarget& target, const std::vector<net::Ipv4Interface>& up) {
    if (target.known && !target.known->target.empty()) {
        return {{{}, {RemoteBroadcast(*target.known)}}};
    }
    std::vector<net::WakeRoute> routes;
    for (const net::Ipv4Interface& entry : up) {
        const bool chosen = !target.known || entry.name == target.known->interfaceName;
        if (chosen && entry.carriesBroadcast) {
            routes.push_back({entry.address, {SubnetBroadcast(entry), "255.255.255.255"}});
        }
    }
    // The interface it was heard on has gone: every interface may lead to it now.
    if (routes.empty() && target.known) {
        WakeTarget anywhere = target;
        anywhere.known.reset();
        return RoutesFor(anywhere, up);
    }
    return routes;
}

QString InterfaceOf(const std::string& address, const std::vector<net::Ipv4Interface>& up) {
    for (const net::Ipv4Interface& entry : up) {
        if (entry.address == address) {
            return QString::fromStdString(entry.name);
        }
    }
    return QString::fromStdString(address);
}

void TellSent(const protocol::MacAddress& mac, const std::vector<net::WakeRoute>& routes,
              const std::vector<net::Ipv4Interface>& up) {
    for (const net::WakeRoute& route : routes) {
        QStringList destinations;
        for (const std::string& destination : route.destinations) {
            destinations << QString::fromStdString(destination);
        }
        const QString where = route.source.empty()
                                  ? QStringLiteral("(beyond a router; routers often drop such broadcasts)")
                                  : QStringLiteral("out of ") + InterfaceOf(route.source, up);
        Write(stdout, QStringLiteral("Sent the wake-up for %1 to %2 %3.\n")
                          .arg(QString::fromStdString(protocol::MacText(mac)),
                               destinations.join(QStringLiteral(" and ")), where));
    }
}

// Waits for the device to answer: searches one after another, each with its copies, until it does or
// the time is up. A device counts only when it is the one woken: the LAN MAC of its details (or, where
// they tell none, the neighbour table's for its address) is the MAC woken. A remembered device is looked
// for at its address or under its name (it may have a new address once awake); one known only by its MAC
// among every device that answers. On a terminal a line on standard error shows the time waited.
class WakeWait {
  public:
    // linkMac gives the neighbour table's MAC of the device at an address, empty when none.
    using LinkMacOf = std::function<std::string(const std::string& address)>;

    WakeWait(net::Endpoint& endpoint, const WakeTarget& target, LinkMacOf linkMac)
        : endpoint_(endpoint), target_(target), linkMac_(std::move(linkMac)) {}

    std::optional<model::TDeviceInfo> Run(std::chrono::milliseconds wait) {
        clock_.start();
        ProgressLine waited;
        const auto showWaited = [&] {
            waited.Tell(QStringLiteral("Waiting for it to answer: %1 s").arg(clock_.elapsed() / 1000));
        };
        QTimer ticks;
        // A coarse timer may fire a little early, and 0.95 s shows as "0 s": the seconds would lag a tick.
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, showWaited);
        showWaited();
        ticks.start(1000);
        while (!answer_ && clock_.elapsed() < wait.count()) {
            Round(std::min(SearchRound, wait - std::chrono::milliseconds(clock_.elapsed())));
        }
        return answer_;
    }

    std::chrono::milliseconds Waited() const { return std::chrono::milliseconds(clock_.elapsed()); }
    // The devices that answered with details that were not the one woken.
    const std::vector<model::TDeviceInfo>& Others() const { return others_; }

  private:
    void Round(std::chrono::milliseconds time) {
        const bool beyond = target_.known && !target_.known->target.empty();
        Search search(endpoint_, {}, WarnOfSendFailure);
        std::vector<model::TDeviceInfo> candidates;
        search.Start(beyond ? std::vector<std::string>{target_.known->address} : std::vector<std::string>{},
                     [&](const model::TDeviceInfo& device) {
                         if (!MayBeIt(device)) {
                             return;
                         }
                         candidates.push_back(device);
                         // A device not asked yet is asked at once; one asked before is asked again once
                         // a round, at its end, as another device may have come up at its address.
                         if (!asked_.contains(Place(device))) {
                             search.StopListening();
                         }
                     });
        search.Listen(time);
        endpoint_.SetReadHandler({});
        for (const model::TDeviceInfo& candidate : candidates) {
            if (answer_) {
                break;
            }
            DetailQuery query(endpoint_, candidate);
            const bool first = asked_.insert(Place(candidate)).second;
            if (!query.Run(DetailGiveUp)) {
                continue;
            }
            if (IsIt(query.Device())) {
                answer_ = query.Device();
            } else if (first) {
                others_.push_back(query.Device());
            }
        }
    }

    static std::string Place(const model::TDeviceInfo& device) { return device.Address + '\t' + device.Name; }

    bool MayBeIt(const model::TDeviceInfo& device) const {
        return !target_.known || device.Address == target_.known->address ||
               device.Name == target_.known->name;
    }

    bool IsIt(const model::TDeviceInfo& details) const {
        const std::optional<protocol::MacAddress> reported = protocol::ParseMacAddress(details.LanMac);
        if (reported) {
            return *reported == target_.mac;
        }
        return protocol::ParseMacAddress(linkMac_(details.Address)) == target_.mac;
    }

    net::Endpoint& endpoint_;
    const WakeTarget& target_;
    LinkMacOf linkMac_;
    QElapsedTimer clock_;
    std::set<std::string> asked_;  // the addresses and names whose details were asked
    std::vector<model::TDeviceInfo> others_;
    std::optional<model::TDeviceInfo> answer_;
};

}  // namespace

void DeclareWake(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Sends the Wake-on-LAN magic packet for DEVICE to UDP port 9: to the broadcast address of the "
        "interface it was last heard on and to 255.255.255.255 out of it (for a device beyond a router, "
        "to its subnet's broadcast address, which routers often drop). Then searches until the device "
        "answers or the wait ends. DEVICE is a remembered device's name or address (corvane-cli known "
        "lists them), or a MAC address."));
    parser.addPositionalArgument(QStringLiteral("DEVICE"),
                                 QStringLiteral("A remembered name or address, or a MAC address."));
    DeclareWait(parser, QStringLiteral("Wait up to SECONDS for the device to answer (default 120)."));
    parser.addOption({QStringLiteral("no-wait"), QStringLiteral("Send the magic packet and end.")});
}

int RunWake(const QCommandLineParser& parser) {
    const QString typed = DeviceArgument(parser);
    const std::chrono::milliseconds wait = SecondsOption(parser, QStringLiteral("wait"), DefaultWakeWait, 1);
    const bool noWait = parser.isSet(QStringLiteral("no-wait"));
    if (noWait && parser.isSet(QStringLiteral("wait"))) {
        throw UsageError("--wait and --no-wait cannot be combined");
    }
    DeviceMemory memory;
    if (memory.Unread() && !protocol::ParseMacAddress(typed.toLocal8Bit().toStdString())) {
        // "Not remembered" would be untrue: the memory that could name it was not read.
        Write(stderr, QStringLiteral("corvane-cli: %1 cannot be looked up in the memory, which could not be "
                                     "read; wake it by its MAC\n")
                          .arg(QString::fromStdString(Quoted(typed))));
        return OutputNotWritten;
    }
    const WakeTarget target = ChooseTarget(memory, typed);
    const std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
    const std::vector<net::WakeRoute> routes = RoutesFor(target, up);
    if (routes.empty()) {
        Write(stderr,
              QStringLiteral("corvane-cli: no interface carries a broadcast to send the wake-up by.\n"));
        return NetworkError;
    }
    net::UdpEndpoint endpoint;
    for (const net::WakeFailure& failure : net::SendWakeUp(endpoint, target.mac, routes)) {
        Write(stderr, QStringLiteral("corvane-cli: warning: the wake-up could not go to %1: %2\n")
                          .arg(QString::fromStdString(failure.destination), ErrorLine(failure.error)));
    }
    TellSent(target.mac, routes, up);
    if (noWait) {
        return Done;
    }
    // The packet goes again while the wait lasts; what fails then was told with the first.
    WakeRepeats repeats([&] {
        try {
            net::SendWakeUp(endpoint, target.mac, routes);
        } catch (const net::SocketError&) {
        }
    });
    repeats.Start(wait);
    WakeWait waiting(endpoint, target, [&](const std::string& address) {
        return memory.LinkMac(address, InterfaceTowards(address, up).interfaceName.toStdString(), up);
    });
    const std::optional<model::TDeviceInfo> answer = waiting.Run(wait);
    const std::string reachedBy = target.known ? target.known->target : std::string();
    // What the others' details told of them is remembered too: each under its own MAC.
    for (const model::TDeviceInfo& other : waiting.Others()) {
        memory.Heard(other, up, reachedBy);
    }
    const double waited = static_cast<double>(waiting.Waited().count()) / 1000.0;
    if (!answer) {
        Write(stderr, QStringLiteral("corvane-cli: %1 did not answer within %2 s.\n")
                          .arg(target.known ? ShownDeviceText(target.known->name)
                                            : QString::fromStdString(protocol::MacText(target.mac)))
                          .arg(static_cast<double>(wait.count()) / 1000.0));
        memory.Save();
        return NothingAnswered;
    }
    Write(stdout, QStringLiteral("%1 answered from %2 after %3 s.\n")
                      .arg(ShownDeviceText(answer->Name), ShownDeviceText(answer->Address))
                      .arg(waited, 0, 'f', 1));
    memory.Heard(*answer, up, reachedBy);
    memory.Save();
    return Done;
}

}  // namespace corvane::cli
