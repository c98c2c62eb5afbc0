#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace corvane::cli {

// Whether the firewall lets the devices' answers in: incoming UDP to the port, from anywhere.
struct FirewallVerdict {
    enum class State { Accepts, Drops, CannotTell };
    State state = State::CannotTell;
    QString why;  // what was read, or why it could not be
    QString fix;  // a command that lets the answers in; empty when none is needed or known
};

// Judges nftables' rules as `nft -j list ruleset` prints them: the filter chains on the input and
// prerouting hooks, with the jumps and gotos they make, for a UDP datagram to port from an unknown
// address on an unknown interface. A rule whose other conditions cannot be judged that way makes the
// verdict "cannot tell" where it could change it.
FirewallVerdict JudgeNftRuleset(const QByteArray& json, std::uint16_t port);

// Judges `ufw status verbose`.
FirewallVerdict JudgeUfwStatus(const QString& status, std::uint16_t port);

// Reads the rules with nft and ufw where they are installed and readable, and judges them together.
FirewallVerdict InspectFirewall(std::uint16_t port);

}  // namespace corvane::cli
