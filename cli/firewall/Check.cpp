#include "cli/firewall/Check.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "cli/firewall/Copy.h"
#include "cli/firewall/HostRules.h"
#include "net/HostAddress.h"
#include "net/Ipv4Subnet.h"

namespace corvane::cli::firewall {
namespace {

constexpr int MostRounds = 4;

QString Dotted(std::uint32_t address) {
    return QString::fromStdString(net::DottedText(htonl(address)));
}

QString SubnetText(const Searched& searched) {
    const net::Ipv4Subnet subnet{searched.address, searched.prefix};
    return QStringLiteral("%1/%2").arg(Dotted(subnet.Network())).arg(searched.prefix);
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
                return;
            }
        }
        place.zone = RunTool(FindTool(QStringLiteral("firewall-cmd")),
                             {QStringLiteral("--get-zone-of-interface=") + interface})
                         .output.trimmed();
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

std::optional<std::uint32_t> UnusedAddress(const Searched& searched) {
    const net::Ipv4Subnet subnet{searched.address, searched.prefix};
    if (subnet.HostCount() < 2) {
        return std::nullopt;
    }
    const std::uint32_t last = searched.prefix >= 31 ? subnet.Broadcast() : subnet.Broadcast() - 1;
    for (std::uint32_t address = last; address >= subnet.FirstHost() && last - address < 1024; --address) {
        if (address != searched.address &&
            std::find(searched.heard.begin(), searched.heard.end(), address) == searched.heard.end()) {
            return address;
        }
    }
    return std::nullopt;
}

FirewallCheck CheckFirewall(const std::vector<Searched>& searched) {
    if (geteuid() != 0) {
        return CannotTell(QStringLiteral("cannot tell: root can read the rules: sudo corvane-cli doctor"));
    }
    const HostRules rules = ReadHostRules();
    if (!rules.failure.isEmpty()) {
        return CannotTell(QStringLiteral("cannot tell: the rules could not be read: ") + rules.failure);
    }
    if (rules.firewalldPanic) {
        FirewallCheck panic;
        panic.state = FirewallCheck::State::Drops;
        panic.why = QStringLiteral("firewalld is in panic mode: it drops every packet, in and out");
        panic.panicFix = QStringLiteral("sudo firewall-cmd --panic-off");
        return panic;
    }
    std::vector<Mirror> mirrors;
    std::vector<std::uint32_t> standIns;  // per mirror: the address that stands for any device
    std::vector<const Searched*> mirrored;
    QStringList others = HostInterfaceNames();
    for (const Searched& entry : searched) {
        others.removeAll(entry.name);
        const net::Ipv4Subnet subnet{entry.address, entry.prefix};
        Mirror mirror{entry.name, entry.address, entry.prefix, {}};
        for (const std::uint32_t address : entry.heard) {
            if (subnet.Contains(address) && address != entry.address &&
                std::find(mirror.probed.begin(), mirror.probed.end(), address) == mirror.probed.end()) {
                mirror.probed.push_back(address);
            }
        }
        const std::optional<std::uint32_t> unused = UnusedAddress(entry);
        if (!unused && mirror.probed.empty()) {
            continue;  // a /32 with no device heard: nothing to probe from
        }
        standIns.push_back(unused ? *unused : mirror.probed.front());
        if (unused) {
            mirror.probed.push_back(*unused);
        }
        mirrors.push_back(std::move(mirror));
        mirrored.push_back(&entry);
    }
    if (mirrors.empty()) {
        return CannotTell(QStringLiteral("cannot tell: no interface to try the rules on"));
    }
    try {
        PrivateCopy copy(mirrors, others);
        try {
            copy.Load(rules);
        } catch (const CopyError& error) {
            return CannotTell(
                QStringLiteral("cannot tell: the host's rules cannot be loaded into a private copy: ") +
                QString::fromStdString(error.what()));
        }
        Locator locator(rules, copy);
        const Round first = ProbeBoth(copy);

        FirewallCheck check;
        check.state = FirewallCheck::State::Passes;
        const auto standsIn = [&](const ProbeOutcome& outcome) {
            return outcome.address == standIns[outcome.mirror];
        };
        for (std::size_t k = 0; k < mirrors.size(); ++k) {
            InterfaceVerdict verdict;
            verdict.name = mirrors[k].name;
            verdict.subnet = SubnetText(*mirrored[k]);
            verdict.probedFrom = Dotted(standIns[k]);
            for (const auto& [outcomes, answer, label] : {std::tuple{&first.scan, &verdict.scan, "SCAN"},
                                                          std::tuple{&first.get, &verdict.get, "GET"}}) {
                for (const ProbeOutcome& outcome : *outcomes) {
                    if (outcome.mirror != k || outcome.delivered) {
                        continue;
                    }
                    if (!standsIn(outcome)) {
                        verdict.heardDropped
                            << QStringLiteral("%1 (%2)").arg(Dotted(outcome.address), QLatin1String(label));
                        continue;
                    }
                    answer->passes = false;
                    answer->requestDropped = outcome.requestDropped;
                    answer->place = locator.Locate(outcome, mirrors[k].name);
                    if (!answer->place) {
                        answer->dropped = UnseenDrop(rules, outcome);
                    }
                    check.state = FirewallCheck::State::Drops;
                }
            }
            check.interfaces.push_back(verdict);
        }
        if (check.state == FirewallCheck::State::Passes) {
            return check;
        }

        // Fixes, round after round, until the stand-ins' answers pass; each is kept only if it did.
        std::vector<std::pair<Place, QString>> fixed;
        std::vector<Fix> fixes;
        Round now = first;
        QString failure;
        for (int round = 0; round < MostRounds && failure.isEmpty(); ++round) {
            std::vector<std::pair<Place, QString>> wanted;
            for (const auto* outcomes : {&now.scan, &now.get}) {
                for (const ProbeOutcome& outcome : *outcomes) {
                    if (outcome.delivered || !standsIn(outcome)) {
                        continue;
                    }
                    const std::optional<Place> place =
                        outcome.requestDropped ? std::nullopt
                                               : locator.Locate(outcome, mirrors[outcome.mirror].name);
                    if (!place) {
                        failure = QStringLiteral("on %1 the answers from %2 are %3")
                                      .arg(mirrors[outcome.mirror].name, Dotted(outcome.address),
                                           UnseenDrop(rules, outcome));
                        break;
                    }
                    const std::pair<Place, QString> need{*place, SubnetText(*mirrored[outcome.mirror])};
                    if (std::find(wanted.begin(), wanted.end(), need) == wanted.end()) {
                        wanted.push_back(need);
                    }
                }
            }
            if (!failure.isEmpty() || wanted.empty()) {
                break;
            }
            for (const auto& [place, subnet] : wanted) {
                if (std::find(fixed.begin(), fixed.end(), std::pair{place, subnet}) != fixed.end()) {
                    failure =
                        QStringLiteral("the allow before %1 did not let the answers in").arg(Describe(place));
                    break;
                }
                Fix fix = FixFor(place, subnet);
                const ToolRun applied = copy.Run(fix.copy.tool, fix.copy.arguments);
                if (!applied.ok) {
                    failure = QStringLiteral("%1 could not be tried on the copy: %2")
                                  .arg(fix.commands.join(QLatin1Char(' ')), applied.errors.simplified());
                    break;
                }
                fixed.emplace_back(place, subnet);
                fixes.push_back(std::move(fix));
            }
            locator.Refresh();
            now = ProbeBoth(copy);
        }
        bool passes = failure.isEmpty();
        for (const auto* outcomes : {&now.scan, &now.get}) {
            for (const ProbeOutcome& outcome : *outcomes) {
                passes = passes && (outcome.delivered || !standsIn(outcome));
            }
        }
        if (passes) {
            // The other addresses probed keep their verdict: what passed still does, and what a rule
            // other than those fixed dropped is still dropped.
            for (const auto& [before, after] :
                 {std::pair{&first.scan, &now.scan}, std::pair{&first.get, &now.get}}) {
                for (std::size_t i = 0; i < before->size() && passes; ++i) {
                    const ProbeOutcome& was = (*before)[i];
                    const ProbeOutcome& is = (*after)[i];
                    if (standsIn(was) || was.delivered == is.delivered) {
                        continue;
                    }
                    const std::optional<Place> place =
                        was.delivered ? std::nullopt : locator.Locate(was, mirrors[was.mirror].name);
                    const bool fixedThere =
                        place && std::any_of(fixed.begin(), fixed.end(), [&](const auto& done) {
                            return done.first.table == place->table && done.first.chain == place->chain;
                        });
                    if (!fixedThere) {
                        passes = false;
                        failure = was.delivered
                                      ? QStringLiteral("it would keep %1 out").arg(Dotted(was.address))
                                      : QStringLiteral("it would let %1 in, which %2 drops")
                                            .arg(Dotted(was.address),
                                                 place ? Describe(*place) : UnseenDrop(rules, was));
                    }
                }
            }
        } else if (failure.isEmpty()) {
            failure =
                QStringLiteral("the answers still do not pass after %1 rounds of fixes").arg(MostRounds);
        }
        if (!passes) {
            check.notes << QStringLiteral("no fix could be proven on the private copy: ") + failure;
            return check;
        }
        check.fixes = std::move(fixes);
        QStringList owners;
        for (const Fix& fix : check.fixes) {
            for (const auto& [place, subnet] : fixed) {
                if (fix.copyIsTheRule && !owners.contains(OwnerName(place.owner)) &&
                    FixFor(place, subnet).commands == fix.commands) {
                    owners << OwnerName(place.owner);
                }
            }
        }
        check.notes << QStringLiteral(
            "each fix was tried on a private copy of this host's network first: with it, "
            "the answers to SCAN and GET pass there");
        for (const QString& owner : owners) {
            check.notes << QStringLiteral(
                               "%1 cannot run in the copy, so the copy got the rule that its command makes")
                               .arg(owner);
        }
        return check;
    } catch (const CopyError& error) {
        return CannotTell(QStringLiteral("cannot tell: no private copy of the network could be made: ") +
                          QString::fromStdString(error.what()));
    }
}

}  // namespace corvane::cli::firewall
