#include "cli/doctor/Reach.h"

#include <algorithm>
#include <chrono>

#include "cli/Interfaces.h"
#include "cli/Search.h"
#include "cli/output/Terminal.h"
#include "net/HostAddress.h"
#include "net/NeighbourTable.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli::doctor {
namespace {

using Kind = reach::Item::Kind;

// A device whose route looks wrong is asked for its details this long: a slow one answers within a
// second, and only a device that does not answer makes doctor wait it out.
constexpr std::chrono::milliseconds DetailProbeWait{2000};
// A line names this many devices, and how many more share their cause.
constexpr qsizetype NamedDevices = 5;

// 0.0.0.0 for a text that is no address, which no device holds.
net::Ipv4 AddressOf(const std::string& dotted) {
    return net::ParseDottedQuad(dotted).value_or(net::Ipv4());
}

QString Subjects(const reach::Item& item) {
    return reach::SubjectsText(item.subjects, NamedDevices);
}

bool Any(const reach::ReachCheck& check, std::initializer_list<Kind> kinds, bool fails) {
    return std::any_of(check.items.begin(), check.items.end(), [&](const reach::Item& item) {
        return item.fails == fails && std::find(kinds.begin(), kinds.end(), item.kind) != kinds.end();
    });
}

}  // namespace

std::vector<reach::Interface> ReachInterfaces(const Searches& searches) {
    std::vector<reach::Interface> searched;
    for (const InterfaceSearch& search : searches.interfaces) {
        if (search.failure.isEmpty()) {
            searched.push_back({search.name.toStdString(), search.address, search.prefix});
        }
    }
    return searched;
}

std::pair<std::vector<reach::Device>, std::vector<reach::Device>> ReachDevices(
    const Searches& searches, const std::vector<net::Ipv4Interface>& interfaces,
    const std::vector<reach::Interface>& searched, const memory::KnownDevices& known) {
    std::vector<std::pair<net::Ipv4, std::string>> neighbours;
    for (const net::Neighbour& neighbour : net::ReadNeighbourTable()) {
        neighbours.emplace_back(AddressOf(neighbour.address), neighbour.device);
    }
    std::vector<reach::Device> heard, silent;
    std::vector<std::string> heardMacs;
    for (const model::TDeviceInfo& device : searches.heard) {
        const net::Ipv4 address = AddressOf(device.Address);
        // Where its answer came in, as Corvane asks it there; the neighbour table tells where that is
        // not known, or was no searched interface.
        std::string on = device.Heard.InterfaceName;
        if (std::none_of(searched.begin(), searched.end(),
                         [&](const reach::Interface& each) { return each.name == on; })) {
            const std::string routed =
                InterfaceTowards(device.Address, interfaces).interfaceName.toStdString();
            on = reach::HeardOn(address, neighbours, searched, routed);
        }
        heard.push_back({address, on, device.Name, device.LanMac});
        heardMacs.push_back(device.LanMac);
    }
    for (const memory::KnownDevice& entry : known.Entries()) {
        const net::Ipv4 address = AddressOf(entry.address);
        const bool searchedThere =
            std::any_of(searched.begin(), searched.end(),
                        [&](const reach::Interface& each) { return each.name == entry.interfaceName; });
        const bool answered =
            std::any_of(heard.begin(), heard.end(),
                        [&](const reach::Device& each) { return each.address == address; }) ||
            (!entry.mac.empty() &&
             std::find(heardMacs.begin(), heardMacs.end(), entry.mac) != heardMacs.end());
        // A device beyond a router is reached through it, which is no question of this host's routing.
        if (searchedThere && entry.target.empty() && !address.IsAny() && !answered) {
            silent.push_back({address, entry.interfaceName, entry.name, entry.mac});
        }
    }
    // In the order of their addresses, as a line names them, however their answers came in.
    std::stable_sort(heard.begin(), heard.end(),
                     [](const reach::Device& a, const reach::Device& b) { return a.address < b.address; });
    return {heard, silent};
}

std::optional<bool> AnswersGet(const std::vector<model::TDeviceInfo>& heard, net::Ipv4 address) {
    try {
        net::UdpEndpoint endpoint;
        // Out of the link its answer came in on, from the local address it was sent to, as details
        // asks it; where that is not known, where the routing table sends.
        model::TDeviceInfo device;
        device.Address = device.LanIP = net::DottedText(address);
        for (const model::TDeviceInfo& each : heard) {
            if (each.Address == device.Address) {
                device.Heard = each.Heard;
            }
        }
        DetailQuery query(endpoint, device);
        return query.Run(DetailProbeWait);
    } catch (const net::SocketError&) {
        return std::nullopt;  // the port is held: the route alone tells
    }
}

void ReportReach(Report& report, const std::vector<reach::Interface>& searched,
                 const reach::ReachCheck& check, const Searches& searches) {
    for (const reach::Item& item : check.items) {
        if (item.interface.isEmpty()) {
            report.Line(QStringLiteral("reach"), Verdict::Unknown, item.text);
        }
    }
    for (const reach::Interface& interface : searched) {
        const QString name = QString::fromStdString(interface.name);
        const QString label = QStringLiteral("reach ") + name;
        bool any = false;
        for (const reach::Item& item : check.items) {
            if (item.interface != name) {
                continue;
            }
            any = true;
            const Verdict verdict = item.kind == Kind::CannotTell ? Verdict::Unknown
                                    : item.fails                  ? Verdict::Fail
                                                                  : Verdict::Warn;
            report.Line(label, verdict, Subjects(item) + QStringLiteral(": ") + item.text,
                        item.fix.join(QLatin1Char('\n')));
            for (const QString& line : item.keep) {
                report.More(line);
            }
            if (!item.unproven.isEmpty()) {
                report.More(item.unproven);
            }
        }
        if (!any) {
            std::size_t devices = 0;
            for (const InterfaceSearch& search : searches.interfaces) {
                devices += search.name == name ? search.devices : 0;
            }
            report.Line(label, Verdict::Ok,
                        devices == 0 ? QStringLiteral("its subnet is reached through it")
                        : devices == 1
                            ? QStringLiteral("1 device heard on it, reached through it")
                            : QStringLiteral("%1 devices heard on it, reached through it").arg(devices));
        }
        // Under this interface's own lines: below the next one's, it would read as told of that one.
        for (const reach::Note& note : check.notes) {
            if (note.interface == name) {
                report.More(Escaped(note.text));
            }
        }
    }
}

void AddReachFindings(Findings& findings, const reach::ReachCheck& check) {
    findings.routingDropsAnswers = Any(check, {Kind::ReversePath}, true);
    findings.routingMisdirectsGet = Any(check, {Kind::RoutedAway, Kind::OutsideSubnet, Kind::NoRoute}, true);
    findings.rememberedSilent = Any(check, {Kind::Asleep, Kind::ServiceSilent}, false);
}

QString ReachSentence(Cause cause, const reach::ReachCheck& check) {
    const auto first = [&](std::initializer_list<Kind> kinds, bool fails) -> QString {
        for (const reach::Item& item : check.items) {
            if (item.fails == fails && std::find(kinds.begin(), kinds.end(), item.kind) != kinds.end()) {
                return QStringLiteral("Most likely cause: %1: %2.").arg(Subjects(item), item.text);
            }
        }
        return {};
    };
    switch (cause) {
        case Cause::RoutingDropsAnswers:
            return first({Kind::ReversePath}, true);
        case Cause::RoutingMisdirectsGet:
            return first({Kind::RoutedAway, Kind::NoRoute, Kind::OutsideSubnet}, true);
        default:
            return first({Kind::Asleep, Kind::ServiceSilent}, false);
    }
}

bool ReachTells(const reach::ReachCheck& check, const std::string& address) {
    return std::find(check.told.begin(), check.told.end(), AddressOf(address)) != check.told.end();
}

bool ReachFails(const reach::ReachCheck& check) {
    return std::any_of(check.items.begin(), check.items.end(),
                       [](const reach::Item& item) { return item.fails && item.kind != Kind::CannotTell; });
}

}  // namespace corvane::cli::doctor
