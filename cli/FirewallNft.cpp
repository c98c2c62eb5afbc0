// nftables' rules judged as the kernel walks them for the two answers on each network.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "cli/Firewall.h"
#include "cli/FirewallJudge.h"

namespace corvane::cli {
namespace {

using Kind = Decision::Kind;

struct Rule {
    qint64 handle = 0;
    QJsonArray expr;
};

struct Chain {
    QString family, table, name, hook, type, policy;
    int priority = 0;
    QStringList devices;  // of a netdev ingress chain
    std::vector<Rule> rules;
    QString Key() const { return family + QLatin1Char(' ') + table + QLatin1Char(' ') + name; }
};

struct Ruleset {
    std::map<QString, Chain> chains;     // by "family table name"
    std::map<QString, QJsonValue> sets;  // the elements of named sets and maps, by "family table name"
    std::set<QString> changing;          // sets that the traffic itself fills, so their content is unknown
};

// The outcome of walking a chain from a rule on: decided, or falling off its end (or returning); of one
// rule, also going on to the next.
struct Outcome {
    enum class Type { Continue, Accept, Drop, Unsure, Next };
    Type type = Type::Continue;
    QString where, place;
};

bool Same(const Outcome& a, const Outcome& b) {
    return a.type == b.type && a.type != Outcome::Type::Unsure;
}

class Walker {
  public:
    Walker(const Ruleset& ruleset, const Arrival& arrival) : ruleset_(ruleset), arrival_(arrival) {}

    // Walks the rules one after another; only a condition that cannot be judged, or a jump, walks on
    // in a call of its own, so that a long chain takes no deep stack.
    Outcome From(const Chain& chain, std::size_t index) {
        const auto key = std::make_pair(chain.Key(), index);
        if (const auto known = memo_.find(key); known != memo_.end()) {
            return known->second;
        }
        if (!walking_.insert(key).second || walking_.size() > MaxDepth) {
            return {Outcome::Type::Unsure,
                    QStringLiteral("chain %1, which goes too deep to follow").arg(chain.Key()),
                    {}};
        }
        Outcome outcome;
        for (std::size_t i = index; i < chain.rules.size(); ++i) {
            outcome = RuleFrom(chain, i, 0);
            if (outcome.type != Outcome::Type::Next) {
                break;
            }
            outcome = {};
        }
        walking_.erase(key);
        memo_[key] = outcome;
        return outcome;
    }

  private:
    static constexpr std::size_t MaxDepth = 500;

    QString Where(const Chain& chain, std::size_t index) const {
        return QStringLiteral("rule %1 handle %2").arg(chain.Key()).arg(chain.rules[index].handle);
    }

    // The outcome of a rule that went on to the next as that of the rest of the chain.
    Outcome Resolved(const Outcome& outcome, const Chain& chain, std::size_t index) {
        return outcome.type == Outcome::Type::Next ? From(chain, index + 1) : outcome;
    }

    // Two ways on from a condition that cannot be judged: the same outcome either way, or unsure.
    Outcome Either(const Outcome& taken, const Outcome& passed, const Chain& chain, std::size_t index) {
        const Outcome a = Resolved(taken, chain, index);
        const Outcome b = Resolved(passed, chain, index);
        if (Same(a, b)) {
            return b;
        }
        return {Outcome::Type::Unsure, Where(chain, index), {}};
    }

    // The statements of rule index from statement at on.
    Outcome RuleFrom(const Chain& chain, std::size_t index, qsizetype at) {
        const QJsonArray& expr = chain.rules[index].expr;
        for (qsizetype i = at; i < expr.size(); ++i) {
            const QJsonObject statement = expr[i].toObject();
            if (const auto verdict = Act(chain, index, statement)) {
                return *verdict;
            }
            const Match match = Condition(chain, statement);
            if (match == Match::No) {
                return {Outcome::Type::Next, {}, {}};
            }
            if (match == Match::Unknown) {
                return Either(RuleFrom(chain, index, i + 1), {Outcome::Type::Next, {}, {}}, chain, index);
            }
        }
        return {Outcome::Type::Next, {}, {}};
    }

    // Whether a statement lets the rule go on: a comparison, or a statement that passes only some
    // packets (a rate limit, a quota). Statements that only count, log or mark pass every packet.
    Match Condition(const Chain& chain, const QJsonObject& statement) const {
        if (statement.contains(QStringLiteral("match"))) {
            return MatchComparison(statement.value(QStringLiteral("match")).toObject(), arrival_,
                                   [&](const QString& name) { return SetElements(chain, name); });
        }
        static const QStringList passing = {
            QStringLiteral("counter"),   QStringLiteral("log"),        QStringLiteral("mangle"),
            QStringLiteral("notrack"),   QStringLiteral("set"),        QStringLiteral("map"),
            QStringLiteral("ct helper"), QStringLiteral("ct timeout"), QStringLiteral("ct expectation"),
            QStringLiteral("secmark"),   QStringLiteral("last"),       QStringLiteral("flow"),
            QStringLiteral("dup")};
        const QStringList keys = statement.keys();
        return !keys.isEmpty() && passing.contains(keys.front()) ? Match::Yes : Match::Unknown;
    }

    std::optional<QJsonValue> SetElements(const Chain& chain, const QString& name) const {
        const QString key = chain.family + QLatin1Char(' ') + chain.table + QLatin1Char(' ') + name;
        const auto found = ruleset_.sets.find(key);
        if (found == ruleset_.sets.end() || ruleset_.changing.contains(key)) {
            return std::nullopt;
        }
        return found->second;
    }

    // The outcome of a verdict statement, or nothing when the statement is none.
    std::optional<Outcome> Act(const Chain& chain, std::size_t index, const QJsonObject& statement) {
        const QString where = Where(chain, index);
        if (statement.contains(QStringLiteral("accept"))) {
            return Outcome{Outcome::Type::Accept, where, chain.Key()};
        }
        if (statement.contains(QStringLiteral("drop")) || statement.contains(QStringLiteral("reject"))) {
            return Outcome{Outcome::Type::Drop, where, chain.Key()};
        }
        if (statement.contains(QStringLiteral("queue"))) {
            return Outcome{
                Outcome::Type::Unsure, where + QStringLiteral(", which hands it to a program"), {}};
        }
        if (statement.contains(QStringLiteral("return"))) {
            return Outcome{};
        }
        if (statement.contains(QStringLiteral("continue"))) {
            return Outcome{Outcome::Type::Next, {}, {}};
        }
        for (const QString& verb : {QStringLiteral("jump"), QStringLiteral("goto")}) {
            if (!statement.contains(verb)) {
                continue;
            }
            const QString target =
                statement.value(verb).toObject().value(QStringLiteral("target")).toString();
            const auto found = ruleset_.chains.find(chain.family + QLatin1Char(' ') + chain.table +
                                                    QLatin1Char(' ') + target);
            if (found == ruleset_.chains.end()) {
                return Outcome{Outcome::Type::Unsure, where + QStringLiteral(", whose chain is missing"), {}};
            }
            const Outcome inner = From(found->second, 0);
            // Falling off a chain jumped to comes back here; off one gone to, back to who called this one.
            if (inner.type == Outcome::Type::Continue && verb == QLatin1String("jump")) {
                return Outcome{Outcome::Type::Next, {}, {}};
            }
            return inner;
        }
        if (statement.contains(QStringLiteral("vmap"))) {
            return VerdictMap(chain, index, statement.value(QStringLiteral("vmap")).toObject());
        }
        return std::nullopt;
    }

    // A verdict map acts on the element its key matches; on none, the rule does not apply.
    Outcome VerdictMap(const Chain& chain, std::size_t index, const QJsonObject& vmap) {
        const QJsonValue data = vmap.value(QStringLiteral("data"));
        std::optional<QJsonValue> elements;
        if (data.isString() && data.toString().startsWith(QLatin1Char('@'))) {
            elements = SetElements(chain, data.toString().mid(1));
        } else {
            elements = data.toObject().value(QStringLiteral("set"));
        }
        if (!elements) {
            return {Outcome::Type::Unsure, Where(chain, index), {}};
        }
        const QJsonObject key = vmap.value(QStringLiteral("key")).toObject();
        std::vector<Outcome> possible;
        for (const QJsonValue element : elements->toArray()) {
            const QJsonArray pair = element.toArray();
            const Match match = MatchValue(key, QStringLiteral("=="), pair.at(0), arrival_,
                                           [&](const QString& name) { return SetElements(chain, name); });
            if (match == Match::No) {
                continue;
            }
            const auto outcome = Act(chain, index, pair.at(1).toObject());
            if (!outcome) {
                return {Outcome::Type::Unsure, Where(chain, index), {}};
            }
            if (match == Match::Yes) {
                return *outcome;  // the elements of a map do not overlap
            }
            possible.push_back(*outcome);
        }
        Outcome outcome{Outcome::Type::Next, {}, {}};
        for (const Outcome& other : possible) {
            outcome = Either(other, outcome, chain, index);
        }
        return outcome;
    }

    const Ruleset& ruleset_;
    const Arrival& arrival_;
    std::map<std::pair<QString, std::size_t>, Outcome> memo_;
    std::set<std::pair<QString, std::size_t>> walking_;
};

Ruleset Read(const QJsonArray& items) {
    Ruleset ruleset;
    for (const QJsonValue item : items) {
        const QJsonObject object = item.toObject();
        for (const QString& kind : {QStringLiteral("set"), QStringLiteral("map")}) {
            const QJsonObject set = object.value(kind).toObject();
            if (set.isEmpty()) {
                continue;
            }
            const QString key = set.value(QStringLiteral("family")).toString() + QLatin1Char(' ') +
                                set.value(QStringLiteral("table")).toString() + QLatin1Char(' ') +
                                set.value(QStringLiteral("name")).toString();
            ruleset.sets[key] = set.value(QStringLiteral("elem"));
            const QJsonValue flags = set.value(QStringLiteral("flags"));
            if (flags.toArray().contains(QStringLiteral("dynamic")) || flags == QStringLiteral("dynamic") ||
                set.contains(QStringLiteral("timeout"))) {
                ruleset.changing.insert(key);
            }
        }
        if (object.contains(QStringLiteral("chain"))) {
            const QJsonObject chain = object.value(QStringLiteral("chain")).toObject();
            Chain entry{chain.value(QStringLiteral("family")).toString(),
                        chain.value(QStringLiteral("table")).toString(),
                        chain.value(QStringLiteral("name")).toString(),
                        chain.value(QStringLiteral("hook")).toString(),
                        chain.value(QStringLiteral("type")).toString(),
                        chain.value(QStringLiteral("policy")).toString(),
                        chain.value(QStringLiteral("prio")).toInt(),
                        {},
                        {}};
            const QJsonValue device = chain.value(QStringLiteral("dev"));
            for (const QJsonValue name : device.isArray() ? device.toArray() : QJsonArray{device}) {
                entry.devices << name.toString();
            }
            Chain& stored = ruleset.chains[entry.Key()];
            entry.rules = std::move(stored.rules);
            stored = std::move(entry);
        } else if (object.contains(QStringLiteral("rule"))) {
            const QJsonObject rule = object.value(QStringLiteral("rule")).toObject();
            const QString key = rule.value(QStringLiteral("family")).toString() + QLatin1Char(' ') +
                                rule.value(QStringLiteral("table")).toString() + QLatin1Char(' ') +
                                rule.value(QStringLiteral("chain")).toString();
            ruleset.chains[key].rules.push_back({rule.value(QStringLiteral("handle")).toInteger(),
                                                 rule.value(QStringLiteral("expr")).toArray()});
        }
    }
    return ruleset;
}

// The base chains an answer on network passes, in the order it passes them.
std::vector<const Chain*> BaseChains(const Ruleset& ruleset, const LocalNetwork& network,
                                     const QSet<QString>& skipTables) {
    static const QStringList hooks = {QStringLiteral("ingress"), QStringLiteral("prerouting"),
                                      QStringLiteral("input")};
    std::vector<const Chain*> chains;
    for (const auto& [key, chain] : ruleset.chains) {
        const bool ipv4 =
            chain.family == QLatin1String("ip") || chain.family == QLatin1String("inet") ||
            (chain.family == QLatin1String("netdev") && chain.devices.contains(network.interface));
        if (ipv4 && chain.type == QLatin1String("filter") && hooks.contains(chain.hook) &&
            !skipTables.contains(chain.family + QLatin1Char(' ') + chain.table)) {
            chains.push_back(&chain);
        }
    }
    std::stable_sort(chains.begin(), chains.end(), [](const Chain* a, const Chain* b) {
        return std::pair(hooks.indexOf(a->hook), a->priority) <
               std::pair(hooks.indexOf(b->hook), b->priority);
    });
    return chains;
}

// Connection tracking takes a packet in at priority -200 of the prerouting hook: before it, as on the
// ingress hook, a packet has no connection yet.
constexpr int ConntrackPriority = -200;

Decision Decide(const Ruleset& ruleset, const std::vector<const Chain*>& chains, Arrival arrival) {
    std::optional<Decision> unsure;
    for (const Chain* chain : chains) {
        arrival.tracked = chain->hook == QLatin1String("input") ||
                          (chain->hook == QLatin1String("prerouting") && chain->priority > ConntrackPriority);
        Walker walker(ruleset, arrival);
        Outcome outcome = walker.From(*chain, 0);
        if (outcome.type == Outcome::Type::Continue) {
            const bool drops = chain->policy == QLatin1String("drop");
            outcome = {drops ? Outcome::Type::Drop : Outcome::Type::Accept,
                       QStringLiteral("the policy of chain %1").arg(chain->Key()), chain->Key()};
        }
        // Every base chain must let it through: a sure drop decides whatever came before.
        if (outcome.type == Outcome::Type::Drop) {
            return {Kind::Drop, outcome.where, outcome.place};
        }
        if (outcome.type == Outcome::Type::Unsure && !unsure) {
            unsure = Decision{Kind::Unsure, outcome.where, {}};
        }
    }
    return unsure.value_or(Decision{Kind::Accept, {}, {}});
}

// The commands that insert an allow at the top of the chain, as the tool that manages it would.
QString NftFix(const QString& place, const QStringList& subnets) {
    const QStringList parts = place.split(QLatin1Char(' '));
    if (parts.size() != 3) {
        return {};
    }
    const QString& family = parts[0];
    const QString& table = parts[1];
    const QString& chain = parts[2];
    if (family == QLatin1String("inet") && table == QLatin1String("firewalld")) {
        return FirewalldFix({});
    }
    if (chain.startsWith(QLatin1String("ufw-"))) {
        return UfwFix(subnets);
    }
    const QString sources = subnets.size() == 1
                                ? subnets.front()
                                : QStringLiteral("{ %1 }").arg(subnets.join(QStringLiteral(", ")));
    if (family == QLatin1String("ip") && chain == chain.toUpper()) {  // iptables-nft's own chains
        QStringList commands;
        for (const QString& subnet : subnets) {
            commands << QStringLiteral("sudo iptables -I %1 -s %2 -p udp --dport 6666 -j ACCEPT")
                            .arg(chain, subnet);
        }
        return commands.join(QStringLiteral(" && ")) +
               QStringLiteral(
                   "\nto keep it after a reboot: sudo netfilter-persistent save "
                   "(from the package iptables-persistent)");
    }
    const QString rule = QStringLiteral("ip saddr %1 udp dport 6666 accept").arg(sources);
    return QStringLiteral(
               "sudo nft insert rule %1 %2 %3 %4\n"
               "to keep it after a reboot, put \"%4\" first in chain %3 of table %1 %2 in "
               "/etc/nftables.conf")
        .arg(family, table, chain, rule);
}

}  // namespace

FirewallVerdict JudgeNftRuleset(const QByteArray& json, const std::vector<LocalNetwork>& networks,
                                const QSet<QString>& skipTables) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull() || !document.object().value(QStringLiteral("nftables")).isArray()) {
        return {FirewallVerdict::State::CannotTell,
                QStringLiteral("cannot tell: the nftables rules could not be read: ") +
                    (document.isNull() ? error.errorString() : QStringLiteral("no \"nftables\" list")),
                {}};
    }
    const Ruleset ruleset = Read(document.object().value(QStringLiteral("nftables")).toArray());
    std::vector<Decisions> decisions;
    for (const LocalNetwork& network : networks) {
        const std::vector<const Chain*> chains = BaseChains(ruleset, network, skipTables);
        decisions.emplace_back(Decide(ruleset, chains, {network, Answer::ToScan}),
                               Decide(ruleset, chains, {network, Answer::ToGet}));
    }
    return Summarize(QStringLiteral("nftables"), networks, decisions, NftFix);
}

}  // namespace corvane::cli
