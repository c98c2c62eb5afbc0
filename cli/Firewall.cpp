/*
 * Works out whether a UDP datagram to one port would get past the local firewall, from what ufw
 * and nft print. InspectFirewall runs both programs and hands their output to JudgeUfwStatus and
 * JudgeNftRuleset; the first answer other than Accepts is final. For nftables, the JSON becomes a
 * map of chains keyed by "family table name", and Judge walks the filter chains on the incoming
 * hooks rule by rule, following jumps and gotos. Each comparison gives Yes, No or Unknown, and an
 * Unknown in front of a drop weakens it to CannotTell.
 */
#include "cli/Firewall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <map>
#include <vector>

namespace corvane::cli {
namespace {

using State = FirewallVerdict::State;

// Unknown is kept apart from No because a rule that may apply cannot be passed over: a drop behind
// it has to end as CannotTell.
enum class Match { Yes, No, Unknown };

// Whether one comparison holds for a UDP datagram to port; Unknown when it looks at anything else
// (addresses, interfaces, connection state).
Match MatchOf(const QJsonObject& match, std::uint16_t port) {
    const QJsonObject left = match.value(QStringLiteral("left")).toObject();
    const QJsonValue right = match.value(QStringLiteral("right"));
    const QString op = match.value(QStringLiteral("op")).toString();
    bool holds = false;
    // nft prints udp dport 5000 as a left side of {"payload": {"protocol": "udp", "field":
    // "dport"}} and a right side of 5000.
    if (left.contains(QStringLiteral("payload"))) {
        const QJsonObject payload = left.value(QStringLiteral("payload")).toObject();
        const QString protocol = payload.value(QStringLiteral("protocol")).toString();
        const QString field = payload.value(QStringLiteral("field")).toString();
        // Settled before op is looked at: tcp dport != 22 does not match a UDP datagram either,
        // since the comparison needs a TCP header.
        if (protocol == QLatin1String("tcp") || protocol == QLatin1String("sctp") ||
            protocol == QLatin1String("icmp")) {
            return Match::No;  // a header a UDP datagram does not have
        }
        // th is the transport header of whichever protocol the packet has, so th dport covers UDP
        // as well. Other fields, such as the sender's port, are not known here and stay Unknown.
        if ((protocol != QLatin1String("udp") && protocol != QLatin1String("th")) ||
            field != QLatin1String("dport")) {
            return Match::Unknown;
        }
        if (right.isDouble()) {
            holds = right.toInt() == port;
        } else if (right.toObject().contains(QStringLiteral("set"))) {
            // One matching element is enough, and both ends of a range belong to it. For port 5005
            // and the set 80, 5000-5010, the 80 fails and the range holds because 5000 <= 5005 <=
            // 5010.
            for (const QJsonValue item : right.toObject().value(QStringLiteral("set")).toArray()) {
                const QJsonArray range = item.toObject().value(QStringLiteral("range")).toArray();
                holds = holds || (item.isDouble() && item.toInt() == port) ||
                        (range.size() == 2 && range[0].toInt() <= port && port <= range[1].toInt());
            }
        } else if (right.toObject().contains(QStringLiteral("range"))) {
            const QJsonArray range = right.toObject().value(QStringLiteral("range")).toArray();
            holds = range.size() == 2 && range[0].toInt() <= port && port <= range[1].toInt();
        } else {
            return Match::Unknown;  // a named set, a map
        }
    } else if (left.value(QStringLiteral("meta")).toObject().value(QStringLiteral("key")) ==
                   QLatin1String("l4proto") ||
               left.value(QStringLiteral("payload")).toObject().value(QStringLiteral("field")) ==
                   QLatin1String("protocol")) {
        // 17 is the IP protocol number of UDP, so the protocol is recognised by name or by number.
        holds = right == QJsonValue(QStringLiteral("udp")) || right == QJsonValue(17);
    } else {
        return Match::Unknown;
    }
    // Undecided comparisons have already returned, so only a settled result is turned round. For
    // port 5000, dport != 5000 becomes No and dport != 80 becomes Yes.
    if (op == QLatin1String("!=")) {
        holds = !holds;
    } else if (op != QLatin1String("==") && op != QLatin1String("in")) {
        return Match::Unknown;
    }
    return holds ? Match::Yes : Match::No;
}

// One rule with its statements in the order nft lists them, which is the order they take effect
// in.
struct Rule {
    QString family, table, chain;
    qint64 handle = 0;
    QJsonArray expr;
    // Spelled as nft's own delete command takes it, for example "inet filter input handle 7",
    // because the suggested fix is built from this text.
    QString Where() const {
        return QStringLiteral("%1 %2 %3 handle %4").arg(family, table, chain).arg(handle);
    }
};

// A chain without a hook leaves hook, type and policy empty; it is then walked only when a jump or
// goto names it.
struct Chain {
    QString hook, type, policy;
    std::vector<Rule> rules;
};

// The outcome of walking a chain: decided by a rule, or falling through to its end.
struct Walk {
    // While this is false the other members mean nothing: the default Accepts is not a verdict,
    // and the caller goes on with its next rule or its policy.
    bool decided = false;
    State state = State::Accepts;
    QString why, fix;
};

// Judges one port against a set of chains. WalkChain finds what the rules of a chain decide; Run
// applies the policy where they decide nothing and merges the results of the base chains.
class Judge {
  public:
    Judge(std::map<QString, Chain> chains, std::uint16_t port) : chains_(std::move(chains)), port_(port) {}

    // Starts from Accepts and lets a chain only worsen it, so the order in which the map yields
    // the chains does not affect the resulting state.
    FirewallVerdict Run() {
        FirewallVerdict verdict{
            State::Accepts, QStringLiteral("nftables: no rule drops incoming UDP %1").arg(port_), {}};
        bool anyBase = false;
        for (const auto& [key, chain] : chains_) {
            // Chains of other types, such as nat, and those on other hooks are left out here.
            // Chains without a hook fail this test too and are reached through WalkChain.
            if (chain.type != QLatin1String("filter") ||
                (chain.hook != QLatin1String("input") && chain.hook != QLatin1String("prerouting"))) {
                continue;
            }
            anyBase = true;
            // Cleared for each base chain, since an accept in one chain has no bearing on a drop
            // in another.
            sawConditionalAccept_ = false;
            Walk walk = WalkChain(key, 0);
            // The policy counts only when the walk fell through. If a rule passed on the way might
            // have accepted the datagram, the drop is not certain, so this case must be tested
            // before the plain drop below.
            if (!walk.decided && chain.policy == QLatin1String("drop") && sawConditionalAccept_) {
                walk = {
                    true,
                    State::CannotTell,
                    QStringLiteral("nftables: chain %1 drops by its policy unless a rule with conditions not "
                                   "judged here accepts")
                        .arg(key),
                    {}};
            } else if (!walk.decided && chain.policy == QLatin1String("drop")) {
                // The key doubles as the command's chain argument, giving for example "nft insert
                // rule inet filter input udp dport 5000 accept". Insert puts the rule at the head
                // of the chain, ahead of the existing ones.
                walk = {true, State::Drops,
                        QStringLiteral("nftables: chain %1 drops by its policy, and no rule accepts UDP %2")
                            .arg(key)
                            .arg(port_),
                        QStringLiteral("nft insert rule %1 udp dport %2 accept").arg(key).arg(port_)};
            }
            // A datagram must pass every base chain: one that drops decides, one that cannot tell comes next.
            if (walk.decided && walk.state != State::Accepts &&
                (verdict.state == State::Accepts || walk.state == State::Drops)) {
                verdict = {walk.state, walk.why, walk.fix};
            }
        }
        // Without a base chain there is no rule or policy to apply, so the state stays Accepts and
        // only the explanation changes.
        if (!anyBase) {
            verdict.why = QStringLiteral("nftables: no filter chain on the input hook");
        }
        return verdict;
    }

  private:
    // Goes through the rules in order and returns at the first one that settles the matter; an
    // undecided result means the end of the chain, or a return, was reached. Calls itself for
    // jumps and gotos, with depth counting the nesting.
    Walk WalkChain(const QString& key, int depth) {
        const auto found = chains_.find(key);
        // The depth limit ends the recursion if chains lead back to each other. A target that is
        // not in the map is treated the same way, as its rules cannot be judged.
        if (found == chains_.end() || depth > 16) {
            return {true,
                    State::CannotTell,
                    QStringLiteral("nftables: chain %1 could not be followed").arg(key),
                    {}};
        }
        for (const Rule& rule : found->second.rules) {
            Match applies = Match::Yes;
            for (const QJsonValue statement : rule.expr) {
                const QJsonObject object = statement.toObject();
                if (object.contains(QStringLiteral("match"))) {
                    const Match match = MatchOf(object.value(QStringLiteral("match")).toObject(), port_);
                    // The comparisons of a rule are joined by "and": one No rules it out for good,
                    // and an Unknown outlasts any later Yes. Yes, Unknown, Yes gives Unknown;
                    // Unknown, No gives No.
                    applies = match == Match::No                                   ? Match::No
                              : (match == Match::Unknown && applies == Match::Yes) ? Match::Unknown
                                                                                   : applies;
                    continue;
                }
                if (applies == Match::No) {
                    break;
                }
                // A statement holds either a jump or a goto, so at most one half of this is not
                // empty, and an empty target means it is neither.
                const QString target = object.value(QStringLiteral("jump"))
                                           .toObject()
                                           .value(QStringLiteral("target"))
                                           .toString() +
                                       object.value(QStringLiteral("goto"))
                                           .toObject()
                                           .value(QStringLiteral("target"))
                                           .toString();
                // A reject also keeps the datagram from arriving; the notice it sends back makes
                // no difference here.
                const bool drops =
                    object.contains(QStringLiteral("drop")) || object.contains(QStringLiteral("reject"));
                if (drops) {
                    // Certain only if the rule surely applies and no earlier rule might have
                    // accepted the datagram first.
                    if (applies == Match::Yes && !sawConditionalAccept_) {
                        return {true, State::Drops,
                                QStringLiteral("nftables: rule %1 drops incoming UDP %2")
                                    .arg(rule.Where())
                                    .arg(port_),
                                QStringLiteral("nft delete rule %1").arg(rule.Where())};
                    }
                    // Reached when the rule itself is conditional, or when it surely applies but
                    // comes after a conditional accept. No fix is offered, as the rule may not be
                    // the one in the way.
                    return {
                        true,
                        State::CannotTell,
                        QStringLiteral("nftables: rule %1 may drop UDP %2, under conditions not judged here")
                            .arg(rule.Where())
                            .arg(port_),
                        {}};
                }
                if (object.contains(QStringLiteral("accept"))) {
                    if (applies == Match::Yes) {
                        return {
                            true,
                            State::Accepts,
                            QStringLiteral("nftables: rule %1 accepts UDP %2").arg(rule.Where()).arg(port_),
                            {}};
                    }
                    // With iif lo accept followed by a plain drop, the interface is unknown, so
                    // this flag turns the later drop into CannotTell.
                    sawConditionalAccept_ = true;
                    break;
                }
                if (!target.isEmpty()) {
                    const QString targetKey = QStringLiteral("%1 %2 %3").arg(rule.family, rule.table, target);
                    // The flag for conditional accepts is shared with the nested walk, so one seen
                    // in the target also weakens drops that follow in this chain.
                    const Walk walk = WalkChain(targetKey, depth + 1);
                    if (walk.decided && applies == Match::Yes) {
                        return walk;
                    }
                    // The target would stop the datagram or might, but whether it gets there is
                    // open, so even a certain drop becomes CannotTell and its fix is left out.
                    if (walk.decided && walk.state != State::Accepts) {
                        return {true,
                                State::CannotTell,
                                walk.why + QStringLiteral(" (reached under conditions not judged here)"),
                                {}};
                    }
                    // Unlike a jump, a goto does not come back: when its target decides nothing,
                    // the rest of this chain is skipped.
                    if (object.contains(QStringLiteral("goto")) && applies == Match::Yes) {
                        return {};
                    }
                    break;
                }
                // Hands the datagram back to the calling chain, or in a base chain to the policy,
                // which is what an undecided walk means to both callers.
                if (object.contains(QStringLiteral("return")) && applies == Match::Yes) {
                    return {};
                }
            }
        }
        return {};
    }

    std::map<QString, Chain> chains_;
    std::uint16_t port_;
    bool sawConditionalAccept_ = false;
};

// Runs a program without a shell and returns its standard output. ran is true only if it finished
// within five seconds with exit code 0; errors gets its trimmed error output for the caller's
// message.
QString Run(const QString& program, const QStringList& arguments, bool& ran, QString& errors) {
    QProcess process;
    process.start(program, arguments);
    ran = process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

// Collects the chains and rules of the listing, then lets Judge decide. Input that does not parse,
// empty input included, gives CannotTell with the parser's message.
FirewallVerdict JudgeNftRuleset(const QByteArray& json, std::uint16_t port) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull()) {
        return {State::CannotTell,
                QStringLiteral("nftables: the rules could not be read: ") + error.errorString(),
                {}};
    }
    std::map<QString, Chain> chains;
    for (const QJsonValue item : document.object().value(QStringLiteral("nftables")).toArray()) {
        const QJsonObject object = item.toObject();
        if (object.contains(QStringLiteral("chain"))) {
            const QJsonObject chain = object.value(QStringLiteral("chain")).toObject();
            // Operator [] creates the entry if needed, here and for rules below, so a rule may
            // come before its chain in the listing without being lost.
            Chain& entry = chains[QStringLiteral("%1 %2 %3")
                                      .arg(chain.value(QStringLiteral("family")).toString(),
                                           chain.value(QStringLiteral("table")).toString(),
                                           chain.value(QStringLiteral("name")).toString())];
            entry.hook = chain.value(QStringLiteral("hook")).toString();
            entry.type = chain.value(QStringLiteral("type")).toString();
            entry.policy = chain.value(QStringLiteral("policy")).toString();
        } else if (object.contains(QStringLiteral("rule"))) {
            const QJsonObject rule = object.value(QStringLiteral("rule")).toObject();
            Rule entry{rule.value(QStringLiteral("family")).toString(),
                       rule.value(QStringLiteral("table")).toString(),
                       rule.value(QStringLiteral("chain")).toString(),
                       rule.value(QStringLiteral("handle")).toInteger(),
                       rule.value(QStringLiteral("expr")).toArray()};
            // Appending keeps the listing's order, on which the walk's first-decision result
            // depends.
            chains[QStringLiteral("%1 %2 %3").arg(entry.family, entry.table, entry.chain)].rules.push_back(
                entry);
        }
    }
    return Judge(std::move(chains), port).Run();
}

// Looks for an allow rule first and falls back on the default policy, because a rule for the port
// overrides the default.
FirewallVerdict JudgeUfwStatus(const QString& status, std::uint16_t port) {
    if (status.contains(QStringLiteral("Status: inactive"))) {
        return {State::Accepts, QStringLiteral("ufw is inactive"), {}};
    }
    const QString portRule = QStringLiteral("%1/udp").arg(port);
    for (const QString& line : status.split(QLatin1Char('\n'))) {
        // Squeezes the padded columns to single spaces, so "5000/udp   ALLOW IN   Anywhere" yields
        // "5000/udp" and "ALLOW". A bare "5000" counts too, as it covers both TCP and UDP.
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 2 && (words[0] == portRule || words[0] == QString::number(port)) &&
            words[1] == QLatin1String("ALLOW")) {
            return {State::Accepts, QStringLiteral("ufw allows %1").arg(words[0]), {}};
        }
    }
    if (status.contains(QStringLiteral("deny (incoming)")) ||
        status.contains(QStringLiteral("reject (incoming)"))) {
        return {State::Drops,
                QStringLiteral("ufw denies incoming traffic and has no rule for UDP %1").arg(port),
                QStringLiteral("ufw allow %1").arg(portRule)};
    }
    return {State::Accepts, QStringLiteral("ufw allows incoming traffic"), {}};
}

// Both views must accept. ufw is asked first, so when it denies the port the suggested fix is a
// ufw command.
FirewallVerdict InspectFirewall(std::uint16_t port) {
    // Given a list of directories, findExecutable searches those alone and not PATH, which often
    // lacks the sbin directories for ordinary users.
    const QString nft = QStandardPaths::findExecutable(
        QStringLiteral("nft"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    const QString ufw = QStandardPaths::findExecutable(
        QStringLiteral("ufw"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (nft.isEmpty() && ufw.isEmpty()) {
        return {State::CannotTell,
                QStringLiteral("cannot tell: neither nft nor ufw is installed to read the rules with"),
                {}};
    }
    FirewallVerdict verdict{State::Accepts, {}, {}};
    if (!ufw.isEmpty()) {
        bool ran = false;
        QString errors;
        const QString status = Run(ufw, {QStringLiteral("status"), QStringLiteral("verbose")}, ran, errors);
        // When the program fails, its error output goes into the message and its standard output
        // is not judged.
        const FirewallVerdict judged =
            ran ? JudgeUfwStatus(status, port)
                : FirewallVerdict{State::CannotTell,
                                  QStringLiteral("cannot tell: ufw status needs root (%1)").arg(errors),
                                  {}};
        if (judged.state != State::Accepts) {
            return judged;
        }
        verdict.why = judged.why;
    }
    if (!nft.isEmpty()) {
        bool ran = false;
        QString errors;
        const QString rules =
            Run(nft, {QStringLiteral("-j"), QStringLiteral("list"), QStringLiteral("ruleset")}, ran, errors);
        if (!ran) {
            return {State::CannotTell,
                    QStringLiteral("cannot tell: reading the nftables rules needs root (%1)").arg(errors),
                    {}};
        }
        const FirewallVerdict judged = JudgeNftRuleset(rules.toUtf8(), port);
        if (judged.state != State::Accepts) {
            return judged;
        }
        // Keeps both explanations when both programs were read, joined by a semicolon.
        verdict.why = verdict.why.isEmpty() ? judged.why : verdict.why + QStringLiteral("; ") + judged.why;
    }
    return verdict;
}

}  // namespace corvane::cli
