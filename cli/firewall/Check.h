#pragma once
// The firewall's verdict from the kernel: the host's rules loaded into a private copy of its network
// judge real answers there, and each fix is tried on the copy before it is told.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "cli/firewall/Asker.h"
#include "cli/firewall/Fix.h"
#include "cli/firewall/HostLink.h"

namespace corvane::cli::firewall {

// An interface that was searched, and the addresses of the devices its search heard.
struct Searched {
    QString name;
    net::Ipv4 address;
    int prefix = 24;
    std::vector<net::Ipv4> heard;
};

// What became of one kind of answer on one interface.
struct AnswerVerdict {
    bool passes = true;
    QString from;                 // whose answers: the subnet, or the devices heard that it drops
    std::optional<Place> place;   // what dropped it, when the trace tells
    QString dropped;              // otherwise, in words: where it was dropped
    bool requestDropped = false;  // the request itself could not go out
};

// The verdict on one subnet of an interface. It is about the devices its search heard; only where it
// heard none is it about any device of the subnet, for which an address no device used stands in. A
// new device's fate, where devices were heard, is told apart: the rules may keep it out on purpose.
struct InterfaceVerdict {
    QString name, subnet;
    QString probedFrom;       // the address no device used, that stands for any device of the subnet
    bool aboutHeard = false;  // judged by the devices heard (else by the stand-in)
    QString heard;            // those devices, in words: "10.66.1.20 and 10.66.1.40", "the 7 devices heard"
    AnswerVerdict scan, get;
    AnswerVerdict newScan, newGet;  // for new devices, from the stand-in, where aboutHeard
    QStringList heardDropped;  // devices its search heard whose answers the copy drops: "10.66.1.20 (SCAN)"
    std::vector<Fix> fixes;    // only those that made the copy pass
};

struct FirewallCheck {
    enum class State { Passes, Drops, CannotTell };
    State state = State::CannotTell;
    QString why;        // for CannotTell, and for a drop of everything (firewalld's panic mode)
    QString panicFix;   // what ends that
    QString judgedFor;  // whose requests the copy sent: "the rules were judged for ..."
    std::vector<InterfaceVerdict> interfaces;
    QStringList notes;  // how the fixes were proven, or why none could be
};

// Needs root: without it the verdict is that root can read the rules. The copy's requests are asker's.
FirewallCheck CheckFirewall(const std::vector<Searched>& searched, const Asker& asker);

// Why a rule that looks at the link cannot be judged on a mirror of link (a veth of Ethernet's type);
// empty when it can. rules: the host's rules as their tools list them.
QString UnmirroredLink(const QString& rules, const QString& name, const HostLink& link);

// The user rule of ufw that the rule at position (from 1) of chain ufw-user-input belongs to, and the
// position of that user rule's first line there, from /etc/ufw/user.rules.
struct UfwRuleAt {
    int number = 0;
    int firstPosition = 0;
};
UfwRuleAt UfwRuleOf(const QString& userRules, int position);

// The address of subnet that stands for a device no search heard: the highest one that is neither
// the interface's own nor heard; none on a subnet without room for one.
std::optional<net::Ipv4> UnusedAddress(const Searched& searched);

}  // namespace corvane::cli::firewall
