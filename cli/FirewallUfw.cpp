// ufw's status judged for the answers: its rules in order, then its default policy for incoming traffic.
#include <QRegularExpression>

#include "cli/FirewallJudge.h"

namespace corvane::cli {
namespace {

using Kind = Decision::Kind;
using State = FirewallVerdict::State;

struct UfwRule {
    QString text;    // as the status shows it
    int number = 0;  // as `ufw status numbered` counts it
    QString action;  // ALLOW, DENY, REJECT, LIMIT
    QString to, from;
};

// One side of a rule, "10.66.1.0/24 6666/udp on cv1", against the arrival: the address given (or the
// arrival's own), its port (6666 either way) and the interface.
Match MatchSide(const QString& side, std::uint32_t low, std::uint32_t high, const LocalNetwork& network) {
    QStringList words = side.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Match match = Match::Yes;
    const qsizetype on = words.indexOf(QStringLiteral("on"));
    if (on >= 0 && on + 1 < words.size()) {
        match = words[on + 1] == network.interface ? Match::Yes : Match::No;
        words.remove(on, 2);
    }
    static const QRegularExpression ports(QStringLiteral("^[0-9][0-9,:]*(/[a-z]+)?$"));
    for (const QString& word : words) {
        if (word == QLatin1String("Anywhere") || word.startsWith(QLatin1Char('('))) {
            continue;  // "(corvane)": the profile whose ports stand before it
        }
        if (const auto range = AddressRange(word)) {
            match = AllOf(match, RangeWithin(low, high, range->first, range->second));
        } else if (ports.match(word).hasMatch()) {
            match = AllOf(match, PortsTakeUdp(word, 6666) ? Match::Yes : Match::No);
        } else {
            match = AllOf(match, Match::Unknown);  // an IPv6 address, a word not judged here
        }
    }
    return match;
}

std::vector<UfwRule> Rules(const QStringList& lines) {
    static const QRegularExpression row(
        QStringLiteral("^(.*?)\\s+(ALLOW|DENY|REJECT|LIMIT)(?: (IN|OUT|FWD))?(?:\\s+(.*?))?\\s*(#.*)?$"));
    std::vector<UfwRule> rules;
    qsizetype start = 0;
    while (start < lines.size() && !lines[start].startsWith(QLatin1String("--"))) {
        ++start;
    }
    int number = 0;
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = row.match(lines[i]);
        if (!match.hasMatch()) {
            continue;
        }
        ++number;
        const QString direction = match.captured(3);
        if (lines[i].contains(QLatin1String("(v6)")) || direction == QLatin1String("OUT") ||
            direction == QLatin1String("FWD")) {
            continue;
        }
        rules.push_back(
            {lines[i].simplified(), number, match.captured(2), match.captured(1), match.captured(4)});
    }
    return rules;
}

class UfwJudge {
  public:
    UfwJudge(std::vector<UfwRule> rules, QString policy)
        : rules_(std::move(rules)), policy_(std::move(policy)) {}

    Decision Decide(const LocalNetwork& network, Answer answer) const {
        if (answer == Answer::ToGet) {
            return {Kind::Accept, QStringLiteral("its rules for established connections"), {}};
        }
        return From(network, 0);
    }

  private:
    Decision From(const LocalNetwork& network, std::size_t index) const {
        if (index == rules_.size()) {
            const bool drops = policy_ != QLatin1String("allow");
            return {drops ? Kind::Drop : Kind::Accept,
                    QStringLiteral("the default policy (%1 incoming)").arg(policy_),
                    {}};
        }
        const UfwRule& rule = rules_[index];
        const std::uint32_t mask = network.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - network.prefix);
        const Match match =
            AllOf(MatchSide(rule.to, network.address, network.address, network),
                  MatchSide(rule.from, network.address & mask, network.address | ~mask, network));
        const QString where = QStringLiteral("rule \"%1\"").arg(rule.text);
        const Decision taken = rule.action == QLatin1String("ALLOW") ? Decision{Kind::Accept, where, {}}
                               : rule.action == QLatin1String("LIMIT")
                                   ? Decision{Kind::Unsure, where + QStringLiteral(", a rate limit"), {}}
                                   : Decision{Kind::Drop, where, QString::number(rule.number)};
        if (match == Match::Yes) {
            return taken;
        }
        const Decision passed = From(network, index + 1);
        if (match == Match::No || (taken.kind == passed.kind && taken.kind != Kind::Unsure)) {
            return passed;
        }
        return {Kind::Unsure, where, {}};
    }

    std::vector<UfwRule> rules_;
    QString policy_;
};

}  // namespace

FirewallVerdict JudgeUfwStatus(const QString& status, const std::vector<LocalNetwork>& networks) {
    const QStringList lines = status.split(QLatin1Char('\n'));
    if (lines.contains(QStringLiteral("Status: inactive"))) {
        return {State::Accepts, QStringLiteral("ufw is inactive"), {}};
    }
    static const QRegularExpression defaults(QStringLiteral("^Default: (\\w+) \\(incoming\\)"));
    QString policy;
    for (const QString& line : lines) {
        policy = policy.isEmpty() ? defaults.match(line).captured(1) : policy;
    }
    if (!lines.contains(QStringLiteral("Status: active")) || policy.isEmpty()) {
        return {State::CannotTell, QStringLiteral("cannot tell: ufw's status could not be read"), {}};
    }
    const UfwJudge judge(Rules(lines), policy);
    std::vector<Decisions> decisions;
    for (const LocalNetwork& network : networks) {
        decisions.emplace_back(judge.Decide(network, Answer::ToScan), judge.Decide(network, Answer::ToGet));
    }
    return Summarize(
        QStringLiteral("ufw"), networks, decisions,
        [](const QString& place, const QStringList& subnets) { return UfwFix(subnets, place.toInt()); });
}

}  // namespace corvane::cli
