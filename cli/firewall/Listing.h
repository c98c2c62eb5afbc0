#pragma once
// The host's rules as its tools list them: an nftables table as `nft -a list table` prints it, and
// iptables' tables as iptables-save does. Read only to place a fix and to name a rule: the kernel judges.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::cli::firewall {

struct NftRule {
    std::uint64_t handle = 0;
    QString text;  // without its handle
};

struct NftChain {
    QString name;
    std::vector<NftRule> rules;
    // Where the rule of that handle stands in the chain, from 1; nothing when it is not there.
    std::optional<int> Position(std::uint64_t handle) const;
};

struct NftTable {
    QString family, name;
    bool iptablesNft = false;  // nft marks the tables that iptables-nft manages
    std::vector<NftChain> chains;
    QString Key() const { return family + QLatin1Char(' ') + name; }
    const NftChain* Chain(const QString& wanted) const;
};

// Whether a table that nft lists without its iptables-nft warning (every rule translated to native
// expressions) was made by iptables-nft all the same: an ip table of iptables' names whose base chains
// bear iptables' built-in names and whose every rule counts, as iptables-nft's rules always do.
bool LooksLikeIptablesNft(const QString& listing);

// "table inet filter" lines of `nft list tables`, as family and name.
std::vector<std::pair<QString, QString>> ParseNftTables(const QString& listing);
NftTable ParseNftTable(const QString& listing);

// One table of iptables-save: its chains' policies and each chain's rules ("-A INPUT ..."), in order.
struct SavedTable {
    QString name;
    std::vector<std::pair<QString, QString>> policies;  // chain, policy ("-" for a chain of the user's)
    std::vector<std::pair<QString, QString>> rules;     // chain, rule line
    // What iptables-save -c counted: the packets of each policy and each rule, in the same order.
    std::vector<std::uint64_t> policyPackets, rulePackets;
    QStringList RulesOf(const QString& chain) const;
};

std::vector<SavedTable> ParseIptablesSave(const QString& save);
// Whether any table holds a rule or a built-in chain's policy other than ACCEPT.
bool HoldsRules(const std::vector<SavedTable>& tables);

}  // namespace corvane::cli::firewall
