#include "cli/reach/Check.h"

#include <algorithm>
#include <map>

#include "cli/reach/Kernel.h"
#include "cli/reach/NeighbourProbe.h"
#include "net/EscapedText.h"
#include "net/Ipv4Subnet.h"

namespace corvane::cli::reach {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Subject(const Device& device) {
    return device.name.empty() ? Q(Dotted(device.address))
                               : QStringLiteral("%1 (%2)").arg(Q(device.name), Q(Dotted(device.address)));
}

Item::Kind KindOf(Cause cause) {
    switch (cause) {
        case Cause::OutsideSubnet:
            return Item::Kind::OutsideSubnet;
        case Cause::RoutedAway:
            return Item::Kind::RoutedAway;
        case Cause::ReversePath:
            return Item::Kind::ReversePath;
        default:
            return Item::Kind::NoRoute;
    }
}

// The sysctl key of an interface: a VLAN's dot becomes a slash there.
QString RpFilterKey(const std::string& interface) {
    return QStringLiteral("net.ipv4.conf.%1.rp_filter")
        .arg(Q(interface).replace(QLatin1Char('.'), QLatin1Char('/')));
}

// One device, or one part of a subnet, and where its questions stand.
struct Case {
    const Interface* interface = nullptr;
    Device device;
    bool heard = false, part = false;
    std::size_t first = 0;  // its three questions: the GET's route, its answers' input, the route back
};

void AddQuestions(std::vector<Question>& questions, const Interface& interface, net::Ipv4 address) {
    questions.push_back({address, net::Ipv4(), {}});
    questions.push_back({interface.address, address, Q(interface.name)});
    questions.push_back({address, interface.address, {}});
}

// A group of cases with one cause: their item, and the commands the copy runs to prove its fix.
struct Group {
    Item item;
    const Interface* interface = nullptr;
    std::vector<net::Ipv4> addresses;
    QStringList commands;
    bool heard = false;         // of devices that answered the search
    std::string pageAndShares;  // RoutedAway, NoRoute: where the routing table sends them
};

void AddOnce(QStringList& list, const QString& entry) {
    if (!list.contains(entry)) {
        list << entry;
    }
}

// Whether the copy, with commands run, reaches every address of the group as Corvane does.
bool Proven(const HostRouting& host, const Group& group, const QStringList& commands, bool answersOnly,
            QString& why) {
    std::vector<Question> questions;
    for (const net::Ipv4 address : group.addresses) {
        AddQuestions(questions, *group.interface, address);
    }
    const std::vector<Lookup> answers = AskCopy(host, commands, questions, why);
    if (answers.size() != questions.size()) {
        return false;
    }
    for (std::size_t k = 0; k < group.addresses.size(); ++k) {
        const Lookup& get = answers[3 * k];
        const bool in = answers[3 * k + 1].ok;
        if (!in || (!answersOnly && JudgeGet(*group.interface, group.addresses[k], get, host.facts).cause !=
                                        Cause::Reachable)) {
            why = QStringLiteral("with it, %1 is still not reached there").arg(Q(Dotted(group.addresses[k])));
            return false;
        }
    }
    return true;
}

void Prove(const HostRouting& host, Group& group, bool root) {
    Item& item = group.item;
    if (group.commands.isEmpty()) {
        return;
    }
    if (!root) {
        item.unproven = QStringLiteral(
            "root can prove a fix on a private copy of this host's routing: sudo corvane-cli doctor");
        return;
    }
    QString why;
    if (!Proven(host, group, group.commands, false, why)) {
        item.unproven =
            QStringLiteral("no fix could be proven on a private copy of this host's routing: ") + why;
        item.keep.clear();
        return;
    }
    for (const QString& command : group.commands) {
        item.fix << QStringLiteral("sudo ") + command;
    }
    if (item.kind == Item::Kind::ReversePath) {
        const QString loose = QStringLiteral("sysctl -w %1=2").arg(RpFilterKey(group.interface->name));
        QString ignored;
        if (Proven(host, group, {loose}, false, ignored)) {
            item.keep << QStringLiteral(
                             "or loose mode, which the copy proved too: sudo %1, kept by a line \"%2 = 2\" "
                             "in /etc/sysctl.d/60-corvane.conf")
                             .arg(loose, RpFilterKey(group.interface->name));
        } else if (Proven(host, group, {loose}, true, ignored)) {
            item.keep << QStringLiteral(
                             "loose mode (sudo %1) would let its answers in, but not its details: the "
                             "route fix mends both")
                             .arg(loose);
        }
    }
}

// The subjects of a group's devices, in the order of its addresses.
std::vector<QString> SubjectsOf(const Group& group, const std::vector<Device>& heard) {
    std::vector<QString> subjects;
    for (const net::Ipv4 address : group.addresses) {
        const auto device =
            std::find_if(heard.begin(), heard.end(), [&](const Device& d) { return d.address == address; });
        subjects.push_back(device != heard.end() ? Subject(*device) : Q(Dotted(address)));
    }
    return subjects;
}

}  // namespace

std::string HeardOn(net::Ipv4 address, const std::vector<std::pair<net::Ipv4, std::string>>& neighbours,
                    const std::vector<Interface>& searched, const std::string& routed) {
    // An address the neighbour table holds on several interfaces answered on each; the one whose subnet
    // holds it is where it lives.
    const Interface* asked = nullptr;
    for (const auto& [neighbour, dev] : neighbours) {
        for (const Interface& interface : searched) {
            if (neighbour == address && dev == interface.name &&
                (!asked || (OnSubnet(interface, address) && !OnSubnet(*asked, address)))) {
                asked = &interface;
            }
        }
    }
    if (asked) {
        return asked->name;
    }
    for (const Interface& interface : searched) {
        if (OnSubnet(interface, address)) {
            return interface.name;
        }
    }
    return routed;
}

std::vector<std::optional<bool>> AskEach(const std::vector<net::Ipv4>& addresses, const GetProbe& answersGet,
                                         bool each) {
    constexpr std::size_t Silent = 3, Asked = 16;
    std::vector<std::optional<bool>> answers(addresses.size());
    std::size_t silent = 0;
    for (std::size_t k = 0; answersGet && k < std::min(Asked, answers.size()) && silent < Silent; ++k) {
        answers[k] = answersGet(addresses[k]);
        if (!answers[k] || (*answers[k] && !each)) {
            break;
        }
        silent += *answers[k] ? 0 : 1;
    }
    return answers;
}

QString HeardElsewhereText(const std::string& interface, const std::string& pageAndShares,
                           const std::vector<QString>& subjects,
                           const std::vector<std::optional<bool>>& gets) {
    QStringList answered, silent, unasked;
    for (std::size_t k = 0; k < subjects.size(); ++k) {
        const std::optional<bool> get = k < gets.size() ? gets[k] : std::nullopt;
        AddOnce(!get ? unasked : *get ? answered : silent, subjects[k]);
    }
    std::optional<bool> all;  // what every device got, when they got the same
    if (unasked.isEmpty() && (answered.isEmpty() || silent.isEmpty())) {
        all = silent.isEmpty();
    }
    const QString text = Q(HeardElsewhereWhat(interface, all, pageAndShares));
    if (all || (answered.isEmpty() && silent.isEmpty())) {
        return text;
    }
    QStringList fared;
    if (!answered.isEmpty()) {
        fared << QStringLiteral("answered by ") + SubjectsText(answered, 5);
    }
    if (!silent.isEmpty()) {
        fared << QStringLiteral("not by ") + SubjectsText(silent, 5);
    }
    if (!unasked.isEmpty()) {
        fared << QStringLiteral("not asked of ") + SubjectsText(unasked, 5);
    }
    return text + QStringLiteral("; a GET of its details there is ") + fared.join(QStringLiteral(", "));
}

QString SubjectsText(const QStringList& subjects, qsizetype named) {
    const qsizetype more = subjects.size() - named;
    return net::Escaped(subjects.mid(0, more > 1 ? named : -1).join(QStringLiteral(", "))) +
           (more > 1 ? QStringLiteral(" and %1 more").arg(more) : QString());
}

std::string WakeName(const Device& device, bool nameIsUnique) {
    if (device.mac.empty()) {
        return {};
    }
    const bool plain =
        !device.name.empty() && std::all_of(device.name.begin(), device.name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
        });
    return plain && nameIsUnique ? device.name : device.mac;
}

ReachCheck CheckReach(const std::vector<Interface>& searched, const std::vector<Device>& heard,
                      const std::vector<Device>& silent, bool root, std::chrono::milliseconds neighbourWait,
                      const GetProbe& answersGet) {
    ReachCheck check;
    const HostRouting host = ReadHostRouting();
    if (!host.failure.isEmpty()) {
        Item item;
        item.fails = false;
        item.text = QStringLiteral("cannot tell how devices are routed: ") + host.failure;
        check.items.push_back(item);
        return check;
    }
    std::vector<Case> cases;
    std::vector<Question> questions;
    const auto add = [&](const Device& device, bool wasHeard, bool part) {
        for (const Interface& interface : searched) {
            if (interface.name == device.interface) {
                cases.push_back({&interface, device, wasHeard, part, questions.size()});
                AddQuestions(questions, interface, device.address);
                return;
            }
        }
    };
    for (const Device& device : heard) {
        add(device, true, false);
    }
    for (const Device& device : silent) {
        add(device, false, false);
    }
    for (const Interface& interface : searched) {
        // Each part of the subnet routed elsewhere, and the subnet's last address, standing for the rest.
        std::vector<net::Ipv4> parts = PartsRoutedAway(interface, host.facts);
        const net::Ipv4Subnet subnet{interface.address, interface.prefix};
        if (subnet.HostCount() > 2) {
            const net::Ipv4 last = subnet.Broadcast() - 1;
            parts.push_back(last != interface.address ? last : last - 1);
        }
        for (const net::Ipv4 address : parts) {
            // A heard device's own address is judged for the device itself: a host route that sends it
            // out of the link it answered on (the fix told for it) takes nothing from this one.
            const bool aDevice = std::any_of(heard.begin(), heard.end(),
                                             [&](const Device& device) { return device.address == address; });
            if (!aDevice) {
                add({address, interface.name, {}, {}}, false, true);
            }
        }
    }
    const std::vector<Lookup> answers = AskHost(questions);
    std::vector<Group> groups;
    std::vector<NeighbourQuestion> neighbourQuestions;
    std::vector<const Case*> asked;
    for (const Case& each : cases) {
        const Interface& interface = *each.interface;
        const net::Ipv4 address = each.device.address;
        const Lookup& get = answers[each.first];
        Judgement judgement = each.heard ? JudgeGet(interface, address, get, host.facts)
                                         : JudgeAnswers(interface, address, answers[each.first + 1].ok,
                                                        answers[each.first + 2], host.facts);
        if (judgement.cause == Cause::Reachable && each.part) {
            judgement = JudgeGet(interface, address, get, host.facts);
        }
        if (judgement.cause == Cause::Reachable) {
            if (!each.heard && !each.part) {
                neighbourQuestions.push_back({interface.name, interface.address, address});
                asked.push_back(&each);
            }
            continue;
        }
        const Item::Kind kind = KindOf(judgement.cause);
        const QString route = Q(judgement.route);
        // Through a gateway, a device of another network may still be reached, when the gateway sends
        // its traffic back to the LAN: that is a warning, the others keep it from being reached.
        const bool fails = !each.part && kind != Item::Kind::OutsideSubnet;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.interface == each.interface && g.item.kind == kind && g.item.route == route &&
                   g.item.fails == fails;
        });
        if (group == groups.end()) {
            Group created;
            created.interface = each.interface;
            created.heard = each.heard;
            created.item.kind = kind;
            created.item.fails = fails;
            created.item.interface = Q(interface.name);
            created.item.route = route;
            created.item.text = Q(judgement.what);
            created.pageAndShares = judgement.pageAndShares;
            if (each.part && created.item.text.startsWith(QLatin1String("heard on"))) {
                created.item.text.replace(0, 5, QStringLiteral("a device there would be heard"));
            }
            groups.push_back(created);
            group = groups.end() - 1;
        }
        group->item.subjects << (each.part
                                     ? QStringLiteral("the addresses of %1 that %2 takes")
                                           .arg(Q(SubnetText(interface.address, interface.prefix)), route)
                                     : Subject(each.device));
        group->addresses.push_back(address);
        for (const std::string& command : judgement.fix) {
            AddOnce(group->commands, Q(command));
        }
        // How to keep it is told once, for the first of them.
        for (const std::string& line :
             group->addresses.size() == 1 ? judgement.keep : std::vector<std::string>{}) {
            AddOnce(group->item.keep, Q(line));
        }
    }
    for (Group& group : groups) {
        group.item.subjects.removeDuplicates();
        // Its GET escapes the routing table, going out of the link it answered on; its page and shares do
        // not.
        const bool heardElsewhere = group.heard && (group.item.kind == Item::Kind::RoutedAway ||
                                                    group.item.kind == Item::Kind::NoRoute);
        const std::vector<std::optional<bool>> gets =
            group.heard ? AskEach(group.addresses, answersGet, heardElsewhere)
                        : std::vector<std::optional<bool>>(group.addresses.size());
        if (heardElsewhere) {
            // Corvane asks them out of the link they answered on, however that goes; a browser and a file
            // manager follow the routing table, which the fix mends. This line tells it for them.
            group.item.text = HeardElsewhereText(group.interface->name, group.pageAndShares,
                                                 SubjectsOf(group, heard), gets);
            check.told.insert(check.told.end(), group.addresses.begin(), group.addresses.end());
            Prove(host, group, root);
            check.items.push_back(group.item);
            continue;
        }
        const bool tried = std::any_of(gets.begin(), gets.end(), [](auto get) { return get.has_value(); });
        const std::optional<bool> answered =
            tried ? std::optional<bool>(
                        std::any_of(gets.begin(), gets.end(), [](auto get) { return get.value_or(false); }))
                  : std::nullopt;
        if (answered && *answered) {
            check.notes.push_back(
                {group.item.interface,
                 QStringLiteral("%1: %2, and yet its details answer, so it is reached")
                     .arg(group.item.subjects.join(QStringLiteral(", ")), group.item.route)});
            continue;
        }
        if (group.item.kind == Item::Kind::OutsideSubnet) {
            group.item.fails = answered.has_value();  // the gateway lost its details indeed
            group.item.text +=
                answered ? QStringLiteral(", which loses them: a GET of its details got no answer")
                         : QStringLiteral(", which loses them unless it sends them back to the LAN");
        }
        Prove(host, group, root);
        check.items.push_back(group.item);
    }
    std::string why;
    const auto arp = ProbeNeighbours(neighbourQuestions, neighbourWait, why);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const Device& device = asked[k]->device;
        Item item;
        item.fails = false;  // the device's own state, not this host's
        item.interface = Q(device.interface);
        item.subjects << Subject(device);
        if (!arp) {
            item.kind = Item::Kind::CannotTell;
            item.text = QStringLiteral(
                "remembered, silent now; root can send it a neighbour probe (ARP) to tell "
                "why: sudo corvane-cli doctor");
        } else if ((*arp)[k]) {
            item.kind = Item::Kind::ServiceSilent;
            item.text = QStringLiteral(
                            "remembered, silent now, but its address answers a neighbour probe (ARP) on "
                            "%1: the device is on, and its own service or firewall does not answer "
                            "Corvane's request (UDP 6666)")
                            .arg(item.interface);
        } else {
            item.kind = Item::Kind::Asleep;
            const std::size_t named =
                std::count_if(silent.begin(), silent.end(),
                              [&](const Device& other) { return other.name == device.name; }) +
                std::count_if(heard.begin(), heard.end(),
                              [&](const Device& other) { return other.name == device.name; });
            const std::string wake = WakeName(device, named == 1);
            item.text = QStringLiteral(
                            "remembered, silent now, and its address answers no neighbour probe (ARP) "
                            "on %1: it is off, asleep or gone")
                            .arg(item.interface);
            if (!wake.empty()) {
                item.fix << QStringLiteral("corvane-cli wake ") + Q(wake);
            } else {
                item.keep << QStringLiteral(
                    "its MAC is not known, so it cannot be woken from here: switch it on");
            }
        }
        check.items.push_back(item);
    }
    return check;
}

}  // namespace corvane::cli::reach
