#include "cli/firewall/Listing.h"

#include <QRegularExpression>

#include <algorithm>

namespace corvane::cli::firewall {
namespace {

// The braces a line of nft's listing opens less those it closes, outside quoted strings: a comment may
// hold either ("comment \"lan { wired }\"").
int BraceBalance(const QString& line) {
    int balance = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && quoted) {
            ++i;  // an escaped character inside the string
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('{')) {
            ++balance;
        } else if (!quoted && c == QLatin1Char('}')) {
            --balance;
        }
    }
    return balance;
}

}  // namespace

std::optional<int> NftChain::Position(std::uint64_t handle) const {
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].handle == handle) {
            return static_cast<int>(i) + 1;
        }
    }
    return std::nullopt;
}

const NftChain* NftTable::Chain(const QString& wanted) const {
    for (const NftChain& chain : chains) {
        if (chain.name == wanted) {
            return &chain;
        }
    }
    return nullptr;
}

std::vector<std::pair<QString, QString>> ParseNftTables(const QString& listing) {
    static const QRegularExpression line(QStringLiteral("^table (\\S+) (\\S+)$"));
    std::vector<std::pair<QString, QString>> tables;
    for (const QString& text : listing.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = line.match(text.trimmed()); match.hasMatch()) {
            tables.emplace_back(match.captured(1), match.captured(2));
        }
    }
    return tables;
}

NftTable ParseNftTable(const QString& listing) {
    static const QRegularExpression table(QStringLiteral("^table (\\S+) (\\S+) \\{"));
    static const QRegularExpression chain(QStringLiteral("^chain (\\S+) \\{"));
    static const QRegularExpression handle(QStringLiteral("^(.*\\S)\\s+# handle (\\d+)$"));
    NftTable result;
    int depth = 0;
    bool inChain = false;
    QString pending;  // a rule that nft spread over several lines
    for (const QString& raw : listing.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("# Warning:")) && line.contains(QLatin1String("iptables-nft"))) {
            result.iptablesNft = true;
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const int before = depth;
        depth += BraceBalance(line);
        if (before == 0) {
            if (const auto match = table.match(line); match.hasMatch()) {
                result.family = match.captured(1);
                result.name = match.captured(2);
            }
        } else if (before == 1) {
            const auto match = chain.match(line);
            inChain = match.hasMatch();
            if (inChain) {
                result.chains.push_back({match.captured(1), {}});
            }
        } else if (inChain && depth >= 1) {
            static const QStringList settings{QStringLiteral("type "), QStringLiteral("policy "),
                                              QStringLiteral("comment "), QStringLiteral("devices ")};
            const bool setting = std::any_of(settings.begin(), settings.end(),
                                             [&](const QString& word) { return line.startsWith(word); });
            if (!(pending.isEmpty() && (setting || line == QLatin1String("}")))) {
                pending += (pending.isEmpty() ? QString() : QStringLiteral(" ")) + line;
                if (const auto match = handle.match(pending); match.hasMatch()) {
                    // What a counter has counted is no part of the rule.
                    static const QRegularExpression counted(
                        QStringLiteral("\\bcounter packets \\d+ bytes \\d+"));
                    QString text = match.captured(1);
                    text.replace(counted, QStringLiteral("counter"));
                    result.chains.back().rules.push_back({match.captured(2).toULongLong(), text});
                    pending.clear();
                }
            }
        }
        if (depth <= 1) {
            inChain = inChain && before <= 1;
            pending.clear();
        }
    }
    return result;
}

bool LooksLikeIptablesNft(const QString& listing) {
    static const QStringList tables{QStringLiteral("filter"), QStringLiteral("nat"), QStringLiteral("mangle"),
                                    QStringLiteral("raw"), QStringLiteral("security")};
    static const QStringList builtIn{QStringLiteral("INPUT"), QStringLiteral("FORWARD"),
                                     QStringLiteral("OUTPUT"), QStringLiteral("PREROUTING"),
                                     QStringLiteral("POSTROUTING")};
    const NftTable table = ParseNftTable(listing);
    if (table.family != QLatin1String("ip") || !tables.contains(table.name) || table.chains.empty()) {
        return false;
    }
    QString chain;
    for (const QString& raw : listing.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("chain "))) {
            chain = line.section(QLatin1Char(' '), 1, 1);
        } else if (line.startsWith(QLatin1String("type ")) && line.contains(QLatin1String(" hook ")) &&
                   !builtIn.contains(chain)) {
            return false;  // a base chain of a name iptables never gives one
        }
    }
    for (const NftChain& each : table.chains) {
        for (const NftRule& rule : each.rules) {
            if (!rule.text.contains(QLatin1String("counter"))) {
                return false;
            }
        }
    }
    return true;
}

QStringList SavedTable::RulesOf(const QString& chain) const {
    QStringList found;
    for (const auto& [owner, rule] : rules) {
        if (owner == chain) {
            found << rule;
        }
    }
    return found;
}

std::vector<SavedTable> ParseIptablesSave(const QString& save) {
    static const QRegularExpression counted(QStringLiteral("^\\[(\\d+):\\d+\\] "));
    static const QRegularExpression policyCount(QStringLiteral("\\[(\\d+):\\d+\\]$"));
    std::vector<SavedTable> tables;
    for (const QString& raw : save.split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('*'))) {
            tables.push_back({line.mid(1), {}, {}, {}, {}});
            continue;
        }
        if (tables.empty()) {
            continue;
        }
        SavedTable& table = tables.back();
        if (line.startsWith(QLatin1Char(':'))) {
            const QStringList words = line.mid(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() >= 2) {
                table.policies.emplace_back(words[0], words[1]);
                table.policyPackets.push_back(policyCount.match(line).captured(1).toULongLong());
            }
            continue;
        }
        std::uint64_t packets = 0;
        if (const auto match = counted.match(line); match.hasMatch()) {
            packets = match.captured(1).toULongLong();
            line = line.mid(match.capturedLength());
        }
        if (line.startsWith(QLatin1String("-A "))) {
            table.rules.emplace_back(line.section(QLatin1Char(' '), 1, 1), line);
            table.rulePackets.push_back(packets);
        }
    }
    return tables;
}

bool HoldsRules(const std::vector<SavedTable>& tables) {
    for (const SavedTable& table : tables) {
        if (!table.rules.empty()) {
            return true;
        }
        for (const auto& [chain, policy] : table.policies) {
            if (policy != QLatin1String("ACCEPT") && policy != QLatin1String("-")) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace corvane::cli::firewall
