#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace corvane::cli {

// Whether the firewall lets the devices' answers in.
struct FirewallVerdict {
    enum class State { Accepts, Drops, CannotTell };
    State state = State::CannotTell;
    QString why;  // what was read, or why it could not be judged
    QString fix;  // commands that let the answers in, one a line; empty when none is needed or known
};

// A network the devices answer from: the interface they arrive on, its address and its subnet. Their
// answers come from an address in that subnet and port 6666 to the interface's address and port 6666.
struct LocalNetwork {
    QString interface;
    std::uint32_t address = 0;  // host byte order
    int prefix = 24;
    QString Subnet() const;  // "10.66.1.0/24"
};

// The two kinds of answer, as the kernel's connection tracking sees them: an answer to a broadcast SCAN
// is a NEW connection (nothing ties it to a request sent to the broadcast address), an answer to a GET
// sent to the device belongs to an ESTABLISHED one.
enum class Answer { ToScan, ToGet };

// Where a verdict on one answer came from.
struct Decision {
    enum class Kind { Accept, Drop, Unsure };
    Kind kind = Kind::Accept;
    QString where;  // the rule or chain that decided, or that could not be judged
    QString place;  // where an allow goes to come before it: a chain, a zone; empty when anywhere
};

// The decisions on the answers to SCAN and to GET on one network.
using Decisions = std::pair<Decision, Decision>;
// The commands that let the answers in before what dropped them at place, from the subnets given.
using FixFor = std::function<QString(const QString& place, const QStringList& subnets)>;

// Puts the decisions on each answer on each network (in the order of networks) into one verdict of
// the firewall named, telling what decided.
FirewallVerdict Summarize(const QString& firewall, const std::vector<LocalNetwork>& networks,
                          const std::vector<Decisions>& decisions, const FixFor& fixFor);

// Judges nftables' rules as `nft -j list ruleset` prints them, as the kernel would for each answer on
// each network: the filter chains on the ingress, prerouting and input hooks in their order, with the
// jumps, gotos and verdict maps they make. A rule whose conditions cannot be judged for an answer makes
// the verdict "cannot tell", naming it, where it could change the outcome. Tables in skipTables
// ("inet firewalld") are judged by the firewall that manages them and pass here.
FirewallVerdict JudgeNftRuleset(const QByteArray& json, const std::vector<LocalNetwork>& networks,
                                const QSet<QString>& skipTables = {});

// Judges `ufw status verbose` as printed in the C locale (which shows an application profile's ports).
FirewallVerdict JudgeUfwStatus(const QString& status, const std::vector<LocalNetwork>& networks);

// Judges firewalld from `firewall-cmd --list-all-zones` in the C locale and its default zone;
// servicePorts gives the ports of the services that the zones name ("corvane" -> "6666/udp"), as
// `firewall-cmd --info-service` does.
FirewallVerdict JudgeFirewalldZones(const QString& zones, const QString& defaultZone,
                                    const std::vector<LocalNetwork>& networks,
                                    const QMap<QString, QString>& servicePorts);

// Judges the legacy iptables rules from `iptables-legacy-save`: no rule at all lets everything in;
// any rule is not judged here.
FirewallVerdict JudgeIptablesSave(const QString& save);

// Whether "6666/udp", "6000:7000/udp", "6666" or a list of them ("53,6666/udp") takes UDP port.
bool PortsTakeUdp(const QString& ports, std::uint16_t port);

// Reads the rules of every firewall that is installed, running and readable (firewalld, ufw, nftables,
// legacy iptables), each judged for what it manages, and puts them together: one that drops decides,
// one that cannot tell comes next.
FirewallVerdict InspectFirewall(const std::vector<LocalNetwork>& networks);

}  // namespace corvane::cli
