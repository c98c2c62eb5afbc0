#include "cli/firewall/HostRules.h"

#include <QFile>
#include <QRegularExpression>

#include <net/if.h>

#include "cli/firewall/Tools.h"

namespace corvane::cli::firewall {
namespace {

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Families whose hooks an IPv4 datagram to this host passes; ip6, arp and bridge tables never see it.
bool SeesIpv4(const QString& family) {
    return family == QLatin1String("ip") || family == QLatin1String("inet") ||
           family == QLatin1String("netdev");
}

}  // namespace

const NftTable* HostRules::Table(const QString& family, const QString& name) const {
    for (const NftTable& table : tables) {
        if (table.family == family && table.name == name) {
            return &table;
        }
    }
    return nullptr;
}

bool HostRules::UfwActive() const {
    return iptablesNftSave.contains(QLatin1String(":ufw-user-input")) ||
           legacySave.contains(QLatin1String(":ufw-user-input"));
}

HostRules ReadHostRules() {
    HostRules rules;
    // The copy is traced with nft, and without it tables that iptables-nft made would go unseen.
    const QString nft = FindTool(QStringLiteral("nft"));
    if (nft.isEmpty()) {
        rules.failure = QStringLiteral("nft is not installed (the package nftables)");
        return rules;
    }
    bool iptablesNft = false;
    // Tables that look like iptables-nft's without its warning, and where their listing stands.
    std::vector<std::pair<std::size_t, qsizetype>> shaped;
    {
        const ToolRun tables = RunTool(nft, {QStringLiteral("list"), QStringLiteral("tables")});
        if (!tables.ok) {
            rules.failure = QStringLiteral("nft list tables: ") + tables.errors;
            return rules;
        }
        for (const auto& [family, name] : ParseNftTables(tables.output)) {
            if (!SeesIpv4(family)) {
                continue;
            }
            const ToolRun table = RunTool(
                nft, {QStringLiteral("-a"), QStringLiteral("list"), QStringLiteral("table"), family, name});
            if (!table.ok) {
                rules.failure = QStringLiteral("nft list table %1 %2: %3").arg(family, name, table.errors);
                return rules;
            }
            // nft tells on standard error that iptables-nft manages a table, where a rule of it needs
            // iptables' own matches; a table whose rules all translate is told by its shape.
            rules.tables.push_back(ParseNftTable(table.errors + QLatin1Char('\n') + table.output));
            iptablesNft = iptablesNft || rules.tables.back().iptablesNft;
            if (!rules.tables.back().iptablesNft) {
                rules.listings.push_back(table.output);
                if (LooksLikeIptablesNft(table.output)) {
                    shaped.emplace_back(rules.tables.size() - 1, rules.listings.size() - 1);
                    iptablesNft = true;
                }
            }
            rules.firewalldRunning = rules.firewalldRunning || name == QLatin1String("firewalld");
        }
    }
    if (iptablesNft) {
        const ToolRun save = RunTool(FindTool(QStringLiteral("iptables-nft-save")), {});
        if (!save.ok) {
            rules.failure = QStringLiteral("iptables-nft-save: ") + save.errors;
            return rules;
        }
        rules.iptablesNftSave = save.output;
        // A table of iptables' shape that iptables-nft-save writes out is iptables-nft's: it goes into
        // the copy through iptables-nft-restore, and its fixes are iptables' words.
        for (auto at = shaped.rbegin(); at != shaped.rend(); ++at) {
            NftTable& table = rules.tables[at->first];
            const bool saved = save.output.contains(QStringLiteral("\n*%1\n").arg(table.name)) ||
                               save.output.startsWith(QStringLiteral("*%1\n").arg(table.name));
            const bool incompatible =
                save.output.contains(QStringLiteral("# Table `%1' is incompatible").arg(table.name));
            if (saved && !incompatible) {
                table.iptablesNft = true;
                rules.listings.removeAt(at->second);
            }
        }
        // A table that iptables-nft cannot write out (nft added rules to it that iptables cannot
        // show) goes into the copy as nft lists it, or cannot go at all.
        static const QRegularExpression incompatible(QStringLiteral("^# Table `([^']+)' is incompatible"),
                                                     QRegularExpression::MultilineOption);
        for (auto match = incompatible.globalMatch(save.output); match.hasNext();) {
            const QString name = match.next().captured(1);
            for (NftTable& table : rules.tables) {
                if (table.family == QLatin1String("ip") && table.name == name && table.iptablesNft) {
                    table.iptablesNft = false;
                    rules.listings << RunTool(nft, {QStringLiteral("-a"), QStringLiteral("list"),
                                                    QStringLiteral("table"), table.family, table.name})
                                          .output;
                }
            }
        }
    }
    // The kernel lists the legacy tables in use; reading them with nothing there would load them.
    if (!ReadFile(QStringLiteral("/proc/net/ip_tables_names")).trimmed().isEmpty()) {
        const ToolRun save = RunTool(FindTool(QStringLiteral("iptables-legacy-save")), {});
        if (!save.ok) {
            rules.failure = QStringLiteral("iptables-legacy-save: ") + save.errors;
            return rules;
        }
        if (HoldsRules(ParseIptablesSave(save.output))) {
            rules.legacySave = save.output;
        }
    }
    // An iptables rule on a set needs the set itself in the copy: ipsets belong to a network namespace.
    if (rules.iptablesNftSave.contains(QLatin1String("-m set ")) ||
        rules.legacySave.contains(QLatin1String("-m set "))) {
        const ToolRun save = RunTool(FindTool(QStringLiteral("ipset")), {QStringLiteral("save")});
        if (!save.ok) {
            rules.failure = QStringLiteral("ipset save: ") + save.errors;
            return rules;
        }
        rules.ipsets = save.output;
    }
    if (rules.UfwActive()) {
        rules.ufwUserRules = ReadFile(QStringLiteral("/etc/ufw/user.rules"));
    }
    if (rules.firewalldRunning) {
        const QString firewallCmd = FindTool(QStringLiteral("firewall-cmd"));
        rules.firewalldRunning =
            RunTool(firewallCmd, {QStringLiteral("--state")}).output.trimmed() == QLatin1String("running");
        if (rules.firewalldRunning) {
            rules.firewalldDirect =
                RunTool(firewallCmd, {QStringLiteral("--direct"), QStringLiteral("--get-all-rules")})
                    .output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        rules.firewalldPanic =
            rules.firewalldRunning &&
            RunTool(firewallCmd, {QStringLiteral("--query-panic")}).output.trimmed() == QLatin1String("yes");
    }
    return rules;
}

namespace {

// A rule's arguments without the matches iptables adds by itself for a protocol ("-p udp -m udp").
QStringList Arguments(const QString& text) {
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < words.size();) {
        const bool implied = words[i] == QLatin1String("-m") && i >= 2 &&
                             words[i - 2] == QLatin1String("-p") && words[i + 1] == words[i - 1];
        if (implied) {
            words.remove(i, 2);
        } else {
            ++i;
        }
    }
    return words;
}

}  // namespace

std::optional<int> DirectRuleOf(const QStringList& direct, const QString& table, const QString& rule) {
    const QStringList saved = Arguments(rule);
    if (saved.size() < 2 || saved[0] != QLatin1String("-A")) {
        return std::nullopt;
    }
    for (const QString& line : direct) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool number = false;
        const int priority = words.size() > 4 ? words[3].toInt(&number) : 0;
        if (number && words[0] == QLatin1String("ipv4") && words[1] == table && words[2] == saved[1] &&
            Arguments(words.mid(4).join(QLatin1Char(' '))) == saved.mid(2)) {
            return priority;
        }
    }
    return std::nullopt;
}

QStringList HostInterfaceNames() {
    QStringList names;
    if (struct if_nameindex* list = if_nameindex()) {
        for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry) {
            if (QLatin1String(entry->if_name) != QLatin1String("lo")) {
                names << QString::fromUtf8(entry->if_name);
            }
        }
        if_freenameindex(list);
    }
    return names;
}

}  // namespace corvane::cli::firewall
