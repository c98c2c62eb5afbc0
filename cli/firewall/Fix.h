#pragma once
// Where the kernel dropped an answer, in the words of the tool that manages that rule, and the fix
// for it: an allow of UDP 6666 from the interface's subnet just before that rule, so that every rule
// before it still stands. Never a delete, flush, reload or reorder.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace corvane::cli::firewall {

// Who manages a rule: a table's owner, not its chain's letter case.
enum class Owner { Nftables, IptablesNft, IptablesLegacy, Ufw, Firewalld };

struct Place {
    Owner owner = Owner::Nftables;
    QString family, table, chain;
    bool policy = false;  // the chain's policy, after its last rule
    QString through;      // for a policy: the chain a goto sent the packet to, where the allow goes last
    std::uint64_t hostHandle = 0, copyHandle = 0;  // of an nftables rule, on the host and in the copy
    int position = 0;       // of an iptables rule in its chain, from 1; where ufw's allow goes in the copy
    QString rule;           // its text as its tool shows it
    int ufwNumber = 0;      // the ufw rule the allow goes before; 0: after the others
    QString ufwFile;        // before.rules or after.rules, for a rule of ufw's own files
    QString zone;           // firewalld: the zone of the interface now, or
    QString permanentZone;  // and where it will be after a reload, when the zone is the interface's
    QString interface;      // that interface
    std::optional<int> direct;  // the priority of firewalld's direct rule that made this iptables rule
    QString firewalldPolicy;    // the policy whose rules dropped it

    bool operator==(const Place& other) const;
};

// The change made in the private copy to prove a fix: a tool and its arguments.
struct CopyChange {
    QString tool;
    QStringList arguments;
};

struct Fix {
    QString subnet;        // whose answers it lets in
    QStringList commands;  // as the user runs them, one a line
    QString keep;          // how it stays after a reboot; empty when the commands keep it already
    CopyChange copy;
    bool copyIsTheRule = false;  // the copy got the rule the command makes, not the command itself
};

// What dropped it, as an administrator names it: "rule inet filter input handle 6 (udp dport 6666
// drop)", "the policy of chain INPUT", "zone public of firewalld".
QString Describe(const Place& place);
QString OwnerName(Owner owner);
// The fix for answers from subnet ("10.66.1.0/24").
Fix FixFor(const Place& place, const QString& subnet);

}  // namespace corvane::cli::firewall
