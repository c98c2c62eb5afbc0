#pragma once
// nftables' trace events as the kernel sends them to its trace group, and the packets they tell of.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/Ipv4.h"

namespace corvane::cli::firewall {

// What a traced packet carried, as far as its headers show it.
struct TracedHeaders {
    bool incoming = false;        // it came in by an interface (else it is going out)
    std::uint16_t etherType = 0;  // when the link-layer header was given
    bool ipv4 = false;
    net::Ipv4 source, destination;
    std::uint8_t protocol = 0;
    std::uint16_t sourcePort = 0, destinationPort = 0;  // of UDP and TCP
};

// One event: a rule that matched, a chain's policy, or a return.
struct TraceEvent {
    enum class Type { Other, Policy, Return, Rule };
    std::uint32_t id = 0;  // the same for each event of one packet, and perhaps for a later packet too
    int family = 0;        // the table's: NFPROTO_INET, NFPROTO_NETDEV, ...
    QString table, chain;
    Type type = Type::Other;
    std::optional<std::uint64_t> handle;  // of the rule
    std::optional<int> verdict;           // NF_DROP, NF_ACCEPT, NFT_CONTINUE, NFT_JUMP, ...
    QString target;                       // the chain of a jump or goto
    std::optional<int> policy;            // of the chain, for a policy event
    std::optional<TracedHeaders> packet;  // on the first event of each base chain the packet passes
    bool Drops() const;
};

// The events in a buffer of netlink messages; what is not a trace event is skipped.
std::vector<TraceEvent> ParseTraceMessages(const void* data, std::size_t size);

// A packet on its way through one base chain (and the chains it jumps to): the events from one that
// carries the packet's headers up to the next such.
struct TracedPass {
    TracedHeaders headers;
    std::vector<TraceEvent> events;
    // The event that dropped it (a rule with verdict drop, or a policy drop), if one did.
    const TraceEvent* Drop() const;
};

std::vector<TracedPass> GroupPasses(const std::vector<TraceEvent>& events);

// "inet", "ip", "netdev", ... as nft names the family of a table.
QString FamilyName(int family);

}  // namespace corvane::cli::firewall
