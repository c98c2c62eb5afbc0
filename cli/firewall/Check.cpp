#include "cli/firewall/Check.h"

#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <map>

#include "cli/firewall/AnswerSize.h"
#include "cli/firewall/Asker.h"
#include "cli/firewall/Cgroups.h"
#include "cli/firewall/Copy.h"
#include "cli/firewall/HostRules.h"
#include "net/HostAddress.h"
#include "net/Ipv4Subnet.h"

namespace corvane::cli::firewall {
namespace {

constexpr int MostRounds = 4;

QString Dotted(net::Ipv4 address) {
    return QString::fromStdString(net::DottedText(address));
}

QString SubnetText(const net::Ipv4Subnet& subnet) {
    return subnet.prefix >= 32 ? Dotted(subnet.address)
                               : QStringLiteral("%1/%2").arg(Dotted(subnet.Network())).arg(subnet.prefix);
}

// "10.66.1.20", "10.66.1.20 and 10.66.1.40", "10.66.1.20, 10.66.1.40 and 3 more"
QString AddressList(const std::vector<net::Ipv4>& addresses) {
    constexpr std::size_t Shown = 3;
    QStringList named;
    for (std::size_t i = 0; i < addresses.size() && i < Shown; ++i) {
        named << Dotted(addresses[i]);
    }
    const QString last = addresses.size() > Shown ? QStringLiteral("%1 more").arg(addresses.size() - Shown)
                         : named.size() > 1       ? named.takeLast()
                                                  : QString();
    return last.isEmpty() ? named.join(QString())
                          : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The host's rules as their tools list them, all in one text.
QString RuleText(const HostRules& rules) {
    return rules.listings.join(QLatin1Char('\n')) + rules.iptablesNftSave + rules.legacySave;
}

bool Holds(const std::vector<net::Ipv4>& addresses, net::Ipv4 address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

FirewallCheck CannotTell(const QString& why) {
    FirewallCheck check;
    check.why = why;
    return check;
}

// Reads where a drop happened, in the terms of the tool that manages the table.
class Locator {
  public:
    Locator(const HostRules& rules, PrivateCopy& copy) : rules_(rules), copy_(copy) {
        for (const NftTable& table : rules.tables) {
            copyTables_[table.Key()] = copy.ListTable(table.family, table.name);
        }
    }

    // Lists the copy again after a fix went in, so that positions and handles are the copy's now.
    void Refresh() {
        for (auto& [key, table] : copyTables_) {
            table = copy_.ListTable(table.family, table.name);
        }
        saved_.reset();
    }

    std::optional<Place> Locate(const ProbeOutcome& outcome, const QString& interface) {
        if (!outcome.drop) {
            return outcome.requestDropped || rules_.legacySave.isEmpty() ? std::nullopt : InLegacy(outcome);
        }
        const TraceEvent& event = *outcome.drop;
        Place place;
        place.family = FamilyName(event.family);
        place.table = event.table;
        place.chain = event.chain;
        place.policy = event.type == TraceEvent::Type::Policy;
        place.through = place.policy ? outcome.wentTo : QString();
        place.copyHandle = event.handle.value_or(0);
        const NftTable* host = rules_.Table(place.family, place.table);
        const auto copied = copyTables_.find(place.family + QLatin1Char(' ') + place.table);
        const NftChain* copyChain = copied == copyTables_.end() ? nullptr : copied->second.Chain(place.chain);
        // Where the rule stands in its chain, from 1; 0 for the chain's policy.
        const int position =
            copyChain && !place.policy ? copyChain->Position(place.copyHandle).value_or(0) : 0;
        const auto index = static_cast<std::size_t>(position - 1);
        if (host && host->iptablesNft) {
            place.owner = Owner::IptablesNft;
            place.position = position;
            if (position > 0) {
                place.rule = IptablesRule(place.table, place.chain, position);
                place.direct = DirectRuleOf(rules_.firewalldDirect, place.table, place.rule);
            }
            InUfwTerms(place);
        } else {
            place.owner = place.table == QLatin1String("firewalld") ? Owner::Firewalld : Owner::Nftables;
            const NftChain* hostChain = host ? host->Chain(place.chain) : nullptr;
            if (position > 0 && hostChain && index < hostChain->rules.size()) {
                place.hostHandle = hostChain->rules[index].handle;
                place.rule = hostChain->rules[index].text;
            } else if (position > 0) {
                place.rule = copyChain->rules[index].text;
            }
            if (place.owner == Owner::Firewalld) {
                InFirewalldTerms(place, outcome.chains, interface);
            }
        }
        return place;
    }

    // An answer that no rule dropped and that never came: a NAT rule that sent it elsewhere (Docker
    // publishing the port), named with where it sent the answers; nothing when none did.
    std::optional<QString> TurnedAside(const ProbeOutcome& outcome, const QString& interface) {
        static const QRegularExpression nat(QStringLiteral(
            "\\b(dnat|DNAT|redirect|REDIRECT)\\b(?:.*?(?:to|--to-destination|--to-ports) (\\S+))?"));
        for (const TraceEvent& event : outcome.ruled) {
            ProbeOutcome by = outcome;
            by.drop = event;
            const std::optional<Place> place = Locate(by, interface);
            const auto match = place ? nat.match(place->rule) : QRegularExpressionMatch();
            if (match.hasMatch()) {
                const bool redirect =
                    match.captured(1).compare(QLatin1String("redirect"), Qt::CaseInsensitive) == 0;
                const QString whither = redirect ? QStringLiteral("another port of this host")
                                        : match.captured(2).isEmpty() ? QStringLiteral("another address")
                                                                      : match.captured(2);
                return QStringLiteral(
                           "turned aside by NAT before they reach Corvane, by %1: %2, which sends them to %3")
                    .arg(OwnerName(place->owner), Describe(*place), whither);
            }
        }
        return std::nullopt;
    }

  private:
    // Legacy iptables is not traced: the answer goes again alone, and the rule that counted it and
    // drops, or the policy that did, is the one. The hooks come in the kernel's order of tables.
    std::optional<Place> InLegacy(const ProbeOutcome& outcome) {
        for (const SavedTable& table : ParseIptablesSave(rules_.legacySave)) {
            copy_.Run(QStringLiteral("iptables-legacy"),
                      {QStringLiteral("-t"), table.name, QStringLiteral("-Z")});
        }
        copy_.ProbeAlone(outcome.answer, outcome.mirror, outcome.address);
        const std::vector<SavedTable> counted = ParseIptablesSave(
            copy_.Run(QStringLiteral("iptables-legacy-save"), {QStringLiteral("-c")}).output);
        static const QStringList outgoing{QStringLiteral("OUTPUT"), QStringLiteral("POSTROUTING")};
        for (const char* name : {"raw", "mangle", "nat", "filter"}) {
            for (const SavedTable& table : counted) {
                if (table.name != QLatin1String(name)) {
                    continue;
                }
                std::map<QString, int> positions;
                for (std::size_t i = 0; i < table.rules.size(); ++i) {
                    const auto& [chain, rule] = table.rules[i];
                    const int position = ++positions[chain];
                    const bool drops = rule.contains(QLatin1String(" -j DROP")) ||
                                       rule.contains(QLatin1String(" -j REJECT"));
                    if (drops && table.rulePackets[i] > 0 && !outgoing.contains(chain)) {
                        return LegacyPlace(table.name, chain, false, position, rule);
                    }
                }
                for (std::size_t i = 0; i < table.policies.size(); ++i) {
                    const auto& [chain, policy] = table.policies[i];
                    if (policy == QLatin1String("DROP") && table.policyPackets[i] > 0 &&
                        !outgoing.contains(chain)) {
                        return LegacyPlace(table.name, chain, true, 0, {});
                    }
                }
            }
        }
        return std::nullopt;
    }

    static Place LegacyPlace(const QString& table, const QString& chain, bool policy, int position,
                             const QString& rule) {
        Place place;
        place.owner = Owner::IptablesLegacy;
        place.family = QStringLiteral("ip");
        place.table = table;
        place.chain = chain;
        place.policy = policy;
        place.position = position;
        place.rule = rule;
        return place;
    }

    QString IptablesRule(const QString& table, const QString& chain, int position) {
        if (!saved_) {
            saved_ = ParseIptablesSave(copy_.Run(QStringLiteral("iptables-nft-save"), {}).output);
        }
        for (const SavedTable& saved : *saved_) {
            if (saved.name == table) {
                const QStringList rules = saved.RulesOf(chain);
                return position <= rules.size() ? rules[position - 1] : QString();
            }
        }
        return {};
    }

    void InUfwTerms(Place& place) const {
        const bool ufwChain = place.chain.startsWith(QLatin1String("ufw-"));
        if (!rules_.UfwActive() || place.table != QLatin1String("filter") ||
            !(ufwChain || (place.policy && place.chain == QLatin1String("INPUT")))) {
            return;  // a rule added beside ufw is iptables'
        }
        place.owner = Owner::Ufw;
        if (place.chain == QLatin1String("ufw-user-input") && !place.policy) {
            const UfwRuleAt at = UfwRuleOf(rules_.ufwUserRules, place.position);
            place.ufwNumber = at.number;
            place.position = at.firstPosition;
        } else if (!place.policy && (place.chain == QLatin1String("ufw-before-input") ||
                                     place.chain == QLatin1String("ufw-after-input"))) {
            place.ufwFile = place.chain == QLatin1String("ufw-before-input") ? QStringLiteral("before.rules")
                                                                             : QStringLiteral("after.rules");
        } else {
            place.policy = true;  // ufw's default deny, however it is built: the allow goes after its rules
            place.position = 0;
        }
    }

    void InFirewalldTerms(Place& place, const QStringList& chains, const QString& interface) const {
        static const QRegularExpression policy(
            QStringLiteral("^filter_IN_policy_(.+?)(_pre|_log|_deny|_allow|_post)?$"));
        static const QRegularExpression zone(
            QStringLiteral("^filter_IN_(.+?)(_pre|_log|_deny|_allow|_post)?$"));
        if (const auto match = policy.match(place.chain); match.hasMatch()) {
            place.firewalldPolicy = match.captured(1);
            return;
        }
        for (const QString& chain : chains) {
            const auto match = zone.match(chain);
            if (match.hasMatch() && !chain.startsWith(QLatin1String("filter_IN_policy_"))) {
                place.zone = match.captured(1);
                break;
            }
        }
        const QString firewallCmd = FindTool(QStringLiteral("firewall-cmd"));
        if (place.zone.isEmpty()) {
            place.zone = RunTool(firewallCmd, {QStringLiteral("--get-zone-of-interface=") + interface})
                             .output.trimmed();
        }
        // Where the interface will be after a reload: its permanent zone, else the default zone.
        const ToolRun permanent =
            RunTool(firewallCmd,
                    {QStringLiteral("--permanent"), QStringLiteral("--get-zone-of-interface=") + interface});
        place.permanentZone =
            permanent.ok ? permanent.output.trimmed()
                         : RunTool(firewallCmd, {QStringLiteral("--get-default-zone")}).output.trimmed();
        place.interface = interface;
    }

    const HostRules& rules_;
    PrivateCopy& copy_;
    std::map<QString, NftTable> copyTables_;
    std::optional<std::vector<SavedTable>> saved_;
};

struct Round {
    std::vector<ProbeOutcome> scan, get;
};

Round ProbeBoth(PrivateCopy& copy) {
    Round round;
    round.scan = copy.Probe(Answer::ToScan);
    round.get = copy.Probe(Answer::ToGet);
    return round;
}

QString UnseenDrop(const HostRules& rules, const ProbeOutcome& outcome) {
    if (outcome.requestDropped) {
        return QStringLiteral("the request could not go out");
    }
    return rules.legacySave.isEmpty() ? QStringLiteral("dropped outside the packet filter's rules")
                                      : QStringLiteral("dropped by legacy iptables");
}

// One subnet of an interface as doctor searched it, and the addresses the copy tries for it.
struct Subject {
    std::size_t mirror = 0;
    net::Ipv4Subnet subnet;
    std::optional<net::Ipv4> standIn;  // stands for a device no search heard
    std::vector<net::Ipv4> heard;      // in the subnet, none an address of the interface

    // Whether the verdict is about the devices heard: where the rules let the answer to SCAN of one of
    // them in. Where they let none in (the search heard one only within a connection that an earlier
    // GET made), nothing tells the devices apart from any other address, and the stand-in judges.
    bool byHeard = false;

    bool Probes(net::Ipv4 address) const { return standIn == address || Holds(heard, address); }
    // Whose answers the verdict is about.
    bool Judges(net::Ipv4 address) const { return byHeard ? Holds(heard, address) : standIn == address; }
    // What a fix for the answers from address lets in: the subnet where the stand-in judges (it stands
    // for every device of it), else that device alone, so that an address the rules keep out stays out.
    net::Ipv4Subnet ScopeFor(net::Ipv4 address) const {
        return byHeard ? net::Ipv4Subnet{address, 32} : net::Ipv4Subnet{subnet.Network(), subnet.prefix};
    }
};

struct Plan {
    std::vector<Mirror> mirrors;
    std::vector<Subject> subjects;
    std::vector<const Searched*> searched;  // each subject's

    const Subject* SubjectOf(const ProbeOutcome& outcome) const {
        for (const Subject& subject : subjects) {
            if (subject.mirror == outcome.mirror && subject.Probes(outcome.address)) {
                return &subject;
            }
        }
        return nullptr;
    }
    bool Judged(const ProbeOutcome& outcome) const {
        const Subject* subject = SubjectOf(outcome);
        return subject && subject->Judges(outcome.address);
    }
};

// Each interface once, with all its addresses and its link; each of its subnets a subject, probed from
// the devices heard there (from their own MACs) and from an address no device used.
Plan PlanCopy(const std::vector<Searched>& searched) {
    Plan plan;
    std::map<QString, std::size_t> byName;
    for (const Searched& entry : searched) {
        const auto [at, added] = byName.emplace(entry.name, plan.mirrors.size());
        if (added) {
            plan.mirrors.push_back({entry.name, {}, ReadHostLink(entry.name), {}});
        }
        std::vector<LocalAddress>& addresses = plan.mirrors[at->second].addresses;
        if (std::none_of(addresses.begin(), addresses.end(),
                         [&](const LocalAddress& local) { return local.address == entry.address; })) {
            addresses.push_back({entry.address, entry.prefix});
        }
    }
    std::map<QString, std::map<net::Ipv4, QString>> macs;
    for (const Searched& entry : searched) {
        const std::size_t k = byName.at(entry.name);
        Mirror& mirror = plan.mirrors[k];
        const net::Ipv4Subnet subnet{entry.address, entry.prefix};
        const bool again = std::any_of(plan.subjects.begin(), plan.subjects.end(), [&](const Subject& other) {
            return other.mirror == k && other.subnet.prefix == subnet.prefix &&
                   other.subnet.Network() == subnet.Network();
        });
        if (again) {
            continue;  // a second address of the interface in the same subnet: the same devices answer it
        }
        Subject subject{k, subnet, std::nullopt, {}};
        Searched avoid = entry;  // the stand-in is no address of the interface
        for (const net::Ipv4 address : entry.heard) {
            const bool local = std::any_of(mirror.addresses.begin(), mirror.addresses.end(),
                                           [&](const LocalAddress& own) { return own.address == address; });
            if (subnet.Contains(address) && !local && !Holds(subject.heard, address)) {
                subject.heard.push_back(address);
            }
        }
        for (const LocalAddress& own : mirror.addresses) {
            avoid.heard.push_back(own.address);
        }
        subject.standIn = UnusedAddress(avoid);
        if (!subject.standIn && subject.heard.empty()) {
            continue;  // a /32 with no device heard: nothing to probe from
        }
        if (macs.find(entry.name) == macs.end()) {
            macs[entry.name] = NeighbourMacs(entry.name);
        }
        for (const net::Ipv4 address : subject.heard) {
            const auto mac = macs[entry.name].find(address);
            mirror.probed.push_back({address, mac == macs[entry.name].end() ? QString() : mac->second});
        }
        if (subject.standIn) {
            mirror.probed.push_back({*subject.standIn, {}});
        }
        plan.subjects.push_back(std::move(subject));
        plan.searched.push_back(&entry);
    }
    return plan;
}

// The stand-in of the subject that probes address, or 0.0.0.0 when it is a device heard.
net::Ipv4 StandInOf(const Plan& plan, net::Ipv4 address) {
    for (const Subject& subject : plan.subjects) {
        if (subject.standIn == address) {
            return address;
        }
    }
    return net::Ipv4();
}

// What a fix lets in, before which rule.
struct Need {
    Place place;
    net::Ipv4Subnet scope;
    bool operator==(const Need& other) const {
        return place == other.place && scope.address == other.scope.address &&
               scope.prefix == other.scope.prefix;
    }
};

// The stages of the check, on one copy: the first verdicts, the rounds of fixes, the check that every
// other address keeps its verdict, and the owners' wording of how the fixes were proven.
class Judgement {
  public:
    Judgement(const HostRules& rules, Plan plan, PrivateCopy& copy)
        : rules_(rules), plan_(std::move(plan)), copy_(copy), locator_(rules, copy) {}

    FirewallCheck FirstVerdicts() {
        first_ = ProbeBoth(copy_);
        for (Subject& subject : plan_.subjects) {
            subject.byHeard =
                std::any_of(first_.scan.begin(), first_.scan.end(), [&](const ProbeOutcome& outcome) {
                    return outcome.delivered && outcome.mirror == subject.mirror &&
                           Holds(subject.heard, outcome.address);
                });
        }
        FirewallCheck check;
        check.state = FirewallCheck::State::Passes;
        for (std::size_t i = 0; i < plan_.subjects.size(); ++i) {
            const Subject& subject = plan_.subjects[i];
            InterfaceVerdict verdict;
            verdict.name = plan_.mirrors[subject.mirror].name;
            verdict.subnet = SubnetText(net::Ipv4Subnet{subject.subnet.Network(), subject.subnet.prefix});
            verdict.probedFrom = subject.standIn ? Dotted(*subject.standIn) : QString();
            verdict.aboutHeard = subject.byHeard;
            verdict.heard = subject.heard.size() > 3
                                ? QStringLiteral("the %1 devices heard").arg(subject.heard.size())
                                : AddressList(subject.heard);
            for (const auto& [outcomes, answer, fresh, label] :
                 {std::tuple{&first_.scan, &verdict.scan, &verdict.newScan, "SCAN"},
                  std::tuple{&first_.get, &verdict.get, &verdict.newGet, "GET"}}) {
                std::vector<net::Ipv4> dropped;
                for (const ProbeOutcome& outcome : *outcomes) {
                    if (plan_.SubjectOf(outcome) != &subject || outcome.delivered) {
                        continue;
                    }
                    const bool judged = subject.Judges(outcome.address);
                    AnswerVerdict& told = judged ? *answer : *fresh;
                    if (judged) {
                        dropped.push_back(outcome.address);
                        check.state = FirewallCheck::State::Drops;
                    } else if (!subject.byHeard) {
                        if (!outcome.requestDropped) {  // else the search was root's, the copy the asker's
                            verdict.heardDropped << QStringLiteral("%1 (%2)").arg(Dotted(outcome.address),
                                                                                  QLatin1String(label));
                        }
                        continue;
                    }
                    if (!told.passes) {
                        continue;  // the first one dropped is named
                    }
                    told.passes = false;
                    told.requestDropped = outcome.requestDropped;
                    told.place = locator_.Locate(outcome, verdict.name);
                    if (!told.place) {
                        told.dropped =
                            locator_.TurnedAside(outcome, verdict.name).value_or(UnseenDrop(rules_, outcome));
                    }
                }
                answer->from = verdict.aboutHeard ? AddressList(dropped) : verdict.subnet;
                fresh->from = verdict.subnet;
            }
            check.interfaces.push_back(std::move(verdict));
        }
        return check;
    }

    // Fixes, round after round, until the judged answers pass; each kept only if it helped. Empty when
    // they pass, else why no fix could be proven.
    QString FixRounds(FirewallCheck& check) {
        now_ = first_;
        for (int round = 0; round < MostRounds; ++round) {
            std::vector<std::pair<std::size_t, Need>> wanted;  // the subject, and its need
            for (const auto* outcomes : {&now_.scan, &now_.get}) {
                for (const ProbeOutcome& outcome : *outcomes) {
                    if (outcome.delivered || !plan_.Judged(outcome)) {
                        continue;
                    }
                    const Subject& subject = *plan_.SubjectOf(outcome);
                    const QString name = plan_.mirrors[outcome.mirror].name;
                    const std::optional<Place> place = locator_.Locate(outcome, name);
                    if (outcome.requestDropped) {
                        refused_ = true;
                        return QStringLiteral(
                                   "no fix is offered: the requests are dropped on their way out of %1, "
                                   "and doctor changes nothing of what this host may send")
                            .arg(name);
                    }
                    // An allow for the subnet would let the answers in for every program, whatever
                    // cgroup the rules choose.
                    if (const QString byCgroup = CgroupMatch(RuleText(rules_)); !byCgroup.isEmpty()) {
                        refused_ = true;
                        return QStringLiteral(
                                   "no fix is offered: the rules choose by the cgroup of the program (%1), "
                                   "and an allow for the subnet would let the answers in for every program; "
                                   "run Corvane in a cgroup they let in")
                            .arg(byCgroup);
                    }
                    if (!place && locator_.TurnedAside(outcome, name)) {
                        return QStringLiteral(
                            "the NAT rule named above sends the answers elsewhere, which no "
                            "allow of the packet filter undoes");
                    }
                    if (!place) {
                        return QStringLiteral("on %1 the answers from %2 are %3")
                            .arg(name, Dotted(outcome.address), UnseenDrop(rules_, outcome));
                    }
                    const std::pair<std::size_t, Need> need{
                        static_cast<std::size_t>(&subject - plan_.subjects.data()),
                        Need{*place, subject.ScopeFor(outcome.address)}};
                    if (std::find(wanted.begin(), wanted.end(), need) == wanted.end()) {
                        wanted.push_back(need);
                    }
                }
            }
            if (wanted.empty()) {
                return {};
            }
            for (const auto& [subject, need] : wanted) {
                if (std::find(fixed_.begin(), fixed_.end(), need) != fixed_.end()) {
                    return QStringLiteral("the allow before %1 did not let the answers in")
                        .arg(Describe(need.place));
                }
                Fix fix = FixFor(need.place, SubnetText(need.scope));
                const ToolRun applied = copy_.Run(fix.copy.tool, fix.copy.arguments);
                if (!applied.ok) {
                    return QStringLiteral("%1 could not be tried on the copy: %2")
                        .arg(fix.commands.join(QLatin1Char(' ')), ToolMessage(applied.errors));
                }
                fixed_.push_back(need);
                check.interfaces[subject].fixes.push_back(std::move(fix));
            }
            locator_.Refresh();
            now_ = ProbeBoth(copy_);
        }
        for (const auto* outcomes : {&now_.scan, &now_.get}) {
            for (const ProbeOutcome& outcome : *outcomes) {
                if (!outcome.delivered && plan_.Judged(outcome)) {
                    return QStringLiteral("the answers still do not pass after %1 rounds of fixes")
                        .arg(MostRounds);
                }
            }
        }
        return {};
    }

    // Every other address probed keeps its verdict: what passed still does, and what was dropped is
    // let in only by a fix that names it (a subnet's, where no device was heard).
    QString OthersKeepTheirVerdict() {
        for (const auto& [before, after] :
             {std::pair{&first_.scan, &now_.scan}, std::pair{&first_.get, &now_.get}}) {
            for (std::size_t i = 0; i < before->size() && i < after->size(); ++i) {
                const ProbeOutcome& was = (*before)[i];
                if (plan_.Judged(was) || was.delivered == (*after)[i].delivered) {
                    continue;
                }
                if (was.delivered) {
                    return QStringLiteral("it would keep %1 out").arg(Dotted(was.address));
                }
                const bool named = std::any_of(fixed_.begin(), fixed_.end(), [&](const Need& need) {
                    return need.scope.Contains(was.address);
                });
                if (!named) {
                    const std::optional<Place> place = locator_.Locate(was, plan_.mirrors[was.mirror].name);
                    return QStringLiteral("it would let %1 in, which %2 drops")
                        .arg(Dotted(was.address), place ? Describe(*place) : UnseenDrop(rules_, was));
                }
            }
        }
        return {};
    }

    // How the fixes were proven, and which tools' commands could not run in the copy.
    QStringList ProvenNotes(const FirewallCheck& check) const {
        QStringList owners;
        for (const InterfaceVerdict& verdict : check.interfaces) {
            for (const Fix& fix : verdict.fixes) {
                for (const Need& need : fixed_) {
                    if (fix.copyIsTheRule && !owners.contains(OwnerName(need.place.owner)) &&
                        FixFor(need.place, SubnetText(need.scope)).commands == fix.commands) {
                        owners << OwnerName(need.place.owner);
                    }
                }
            }
        }
        QStringList notes{
            QStringLiteral("each fix was tried on a private copy of this host's network first: with it, "
                           "the answers to SCAN and GET pass there")};
        for (const QString& owner : owners) {
            notes << QStringLiteral(
                         "%1 cannot run in the copy, so the copy got the rule that its command makes")
                         .arg(owner);
        }
        return notes;
    }

  private:
    const HostRules& rules_;
    Plan plan_;
    PrivateCopy& copy_;
    Locator locator_;
    Round first_, now_;
    std::vector<Need> fixed_;

  public:
    // The failure says why no fix is offered (a request that cannot go out, rules on a cgroup), rather
    // than that none could be proven.
    bool refused_ = false;
};

}  // namespace

UfwRuleAt UfwRuleOf(const QString& userRules, int position) {
    UfwRuleAt at;
    int tuple = 0;
    int seen = 0;
    int first = 0;  // the first line of the current tuple
    for (const QString& raw : userRules.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("### tuple ###"))) {
            ++tuple;
            first = 0;
        } else if (line.startsWith(QLatin1String("-A ufw-user-input "))) {
            ++seen;
            first = first == 0 ? seen : first;
            if (seen == position) {
                return {tuple, first};
            }
        }
    }
    return at;
}

std::optional<net::Ipv4> UnusedAddress(const Searched& searched) {
    const net::Ipv4Subnet subnet{searched.address, searched.prefix};
    if (subnet.HostCount() < 2) {
        return std::nullopt;
    }
    const net::Ipv4 last = searched.prefix >= 31 ? subnet.Broadcast() : subnet.Broadcast() - 1;
    for (net::Ipv4 address = last; address >= subnet.FirstHost() && last - address < 1024;
         address = address - 1) {
        if (address != searched.address &&
            std::find(searched.heard.begin(), searched.heard.end(), address) == searched.heard.end()) {
            return address;
        }
    }
    return std::nullopt;
}

QString UnmirroredLink(const QString& rules, const QString& name, const HostLink& link) {
    static const QRegularExpression type(QStringLiteral("\\b([io]iftype)\\b"));
    static const QRegularExpression kind(QStringLiteral("\\b([io]ifkind)\\b"));
    static const QRegularExpression bridge(
        QStringLiteral("\\b([io]brname|[io]briport|ibrpvid|ibrvproto)\\b|(-m physdev)\\b"));
    if (const auto match = type.match(rules); match.hasMatch() && link.type != 1) {
        return QStringLiteral(
                   "a rule matches the type of an interface (%1), which the private copy cannot give %2 "
                   "(of link type %3)")
            .arg(match.captured(1), name)
            .arg(link.type);
    }
    if (const auto match = kind.match(rules); match.hasMatch() && link.kind != QLatin1String("veth")) {
        return QStringLiteral(
                   "a rule matches the kind of an interface (%1), which the private copy cannot give %2 "
                   "(%3)")
            .arg(match.captured(1), name,
                 link.kind.isEmpty() ? QStringLiteral("a network card") : QStringLiteral("a ") + link.kind);
    }
    if (const auto match = bridge.match(rules); match.hasMatch()) {
        return QStringLiteral(
                   "a rule matches the bridge of an interface (%1), which the private copy does not mirror")
            .arg(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
    }
    return {};
}

FirewallCheck CheckFirewall(const std::vector<Searched>& searched, const Asker& asker) {
    if (geteuid() != 0) {
        return CannotTell(QStringLiteral("cannot tell: root can read the rules: sudo corvane-cli doctor"));
    }
    const HostRules rules = ReadHostRules();
    if (!rules.failure.isEmpty()) {
        return CannotTell(QStringLiteral("cannot tell: the rules could not be read: ") +
                          ToolMessage(rules.failure));
    }
    if (rules.firewalldPanic) {
        FirewallCheck panic;
        panic.state = FirewallCheck::State::Drops;
        panic.why = QStringLiteral("firewalld is in panic mode: it drops every packet, in and out");
        panic.panicFix = QStringLiteral("sudo firewall-cmd --panic-off");
        return panic;
    }
    Plan plan = PlanCopy(searched);
    if (plan.subjects.empty()) {
        return CannotTell(QStringLiteral("cannot tell: no interface to try the rules on"));
    }
    const QString ruleText = RuleText(rules);
    for (const Mirror& mirror : plan.mirrors) {
        if (const QString why = UnmirroredLink(ruleText, mirror.name, mirror.link); !why.isEmpty()) {
            return CannotTell(QStringLiteral("cannot tell: ") + why);
        }
    }
    // A device heard without a MAC would answer from the devices' side's own, which no rule names.
    static const QRegularExpression byMac(QStringLiteral("\\bether saddr\\b|--mac-source\\b"));
    if (const auto match = byMac.match(ruleText); match.hasMatch()) {
        for (const Mirror& mirror : plan.mirrors) {
            for (const ProbedDevice& device : mirror.probed) {
                if (device.mac.isEmpty() && device.address != StandInOf(plan, device.address)) {
                    return CannotTell(
                        QStringLiteral("cannot tell: a rule matches the sender's MAC (%1), and this "
                                       "host's neighbour table holds none for %2 on %3")
                            .arg(match.captured(0), Dotted(device.address), mirror.name));
                }
            }
        }
    }
    if (const QString why = UnmirroredSize(ruleText); !why.isEmpty()) {
        return CannotTell(QStringLiteral("cannot tell: ") + why);
    }
    if (const QString unnamed = UnnamedCgroup(ruleText); !unnamed.isEmpty()) {
        return CannotTell(
            QStringLiteral("cannot tell: a rule matches a cgroup that nft names only by its number (%1): "
                           "the cgroup is gone, or this host has no cgroup v2 hierarchy at /sys/fs/cgroup, "
                           "so the private copy cannot be given the rule")
                .arg(unnamed));
    }
    QStringList others = HostInterfaceNames();
    for (const Mirror& mirror : plan.mirrors) {
        others.removeAll(mirror.name);
    }
    try {
        PrivateCopy copy(plan.mirrors, others, asker.Sockets());
        try {
            copy.Load(rules);
        } catch (const CopyError& error) {
            return CannotTell(
                QStringLiteral("cannot tell: the host's rules cannot be loaded into a private copy: ") +
                QString::fromStdString(error.what()));
        }
        Judgement judgement(rules, std::move(plan), copy);
        FirewallCheck check = judgement.FirstVerdicts();
        check.judgedFor = QStringLiteral("judged for the requests of ") + asker.Text() +
                          (asker.ignored.isEmpty()
                               ? QString()
                               : QStringLiteral(" (%1 is not a uid, so it was not used)").arg(asker.ignored));
        if (check.state == FirewallCheck::State::Passes) {
            return check;
        }
        QString failure = judgement.FixRounds(check);
        if (failure.isEmpty()) {
            failure = judgement.OthersKeepTheirVerdict();
        }
        if (!failure.isEmpty()) {
            for (InterfaceVerdict& verdict : check.interfaces) {
                verdict.fixes.clear();
            }
            check.notes << (judgement.refused_
                                ? failure
                                : QStringLiteral("no fix could be proven on the private copy: ") + failure);
            return check;
        }
        check.notes << judgement.ProvenNotes(check);
        return check;
    } catch (const CopyError& error) {
        return CannotTell(QStringLiteral("cannot tell: no private copy of the network could be made: ") +
                          QString::fromStdString(error.what()));
    }
}

}  // namespace corvane::cli::firewall
