#pragma once
// The host's packet filter read with its own tools, to be loaded whole into the private copy, and the
// state of the firewalls above it that word a fix.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "cli/firewall/Listing.h"

namespace corvane::cli::firewall {

struct HostRules {
    QString failure;  // why the rules could not be read; empty when they were
    // Every IPv4-capable nftables table as `nft -a list table` printed it, and parsed; those that
    // iptables-nft manages are loaded through iptablesNftSave instead.
    QStringList listings;
    std::vector<NftTable> tables;
    QString iptablesNftSave;  // iptables-nft-save, when it manages a table
    QString legacySave;       // iptables-legacy-save, when legacy tables hold rules
    QString ufwUserRules;     // /etc/ufw/user.rules, when ufw's chains are loaded
    QString ipsets;           // ipset save, when an iptables rule matches a set (-m set)
    bool firewalldRunning = false;
    QStringList firewalldDirect;  // its direct rules, "ipv4 filter INPUT 0 -p udp --dport 6666 -j DROP"
    bool firewalldPanic = false;

    const NftTable* Table(const QString& family, const QString& name) const;
    bool UfwActive() const;
};

HostRules ReadHostRules();

// The priority of the direct rule of firewalld that made the iptables rule (as iptables-save writes it,
// "-A INPUT -p udp -m udp --dport 6666 -j DROP") of table in family ipv4; nothing when none did.
std::optional<int> DirectRuleOf(const QStringList& direct, const QString& table, const QString& rule);

// The names of the host's interfaces, loopback left out: the rules may name any of them.
QStringList HostInterfaceNames();

}  // namespace corvane::cli::firewall
