#include "cli/firewall/Trace.h"

#include <linux/netfilter.h>
#include <linux/netfilter/nf_tables.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>

#include <cstring>
#include <map>

namespace corvane::cli::firewall {
namespace {

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The attributes of one nesting level, by type: the payload and its length.
using Attributes = std::map<int, std::pair<const unsigned char*, std::size_t>>;

Attributes ReadAttributes(const unsigned char* data, std::size_t size) {
    Attributes attributes;
    while (size >= sizeof(nlattr)) {
        nlattr header{};
        std::memcpy(&header, data, sizeof header);
        if (header.nla_len < sizeof(nlattr) || header.nla_len > size) {
            break;
        }
        attributes[header.nla_type & NLA_TYPE_MASK] = {data + NLA_HDRLEN, header.nla_len - NLA_HDRLEN};
        const std::size_t step = NLA_ALIGN(header.nla_len);
        if (step >= size) {
            break;
        }
        data += step;
        size -= step;
    }
    return attributes;
}

std::optional<std::uint32_t> U32(const Attributes& attributes, int type) {
    const auto found = attributes.find(type);
    if (found == attributes.end() || found->second.second < 4) {
        return std::nullopt;
    }
    return Be32(found->second.first);
}

QString Text(const Attributes& attributes, int type) {
    const auto found = attributes.find(type);
    if (found == attributes.end()) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(found->second.first);
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, found->second.second)));
}

std::optional<TracedHeaders> Headers(const Attributes& attributes) {
    const auto link = attributes.find(NFTA_TRACE_LL_HEADER);
    const auto network = attributes.find(NFTA_TRACE_NETWORK_HEADER);
    const auto transport = attributes.find(NFTA_TRACE_TRANSPORT_HEADER);
    if (link == attributes.end() && network == attributes.end()) {
        return std::nullopt;
    }
    TracedHeaders headers;
    headers.incoming = attributes.count(NFTA_TRACE_IIF) > 0;
    if (link != attributes.end() && link->second.second >= 14) {
        headers.etherType = Be16(link->second.first + 12);
    }
    if (network != attributes.end() && network->second.second >= 20 && (network->second.first[0] >> 4) == 4) {
        const unsigned char* ip = network->second.first;
        headers.ipv4 = true;
        headers.protocol = ip[9];
        headers.source = net::Ipv4(Be32(ip + 12));
        headers.destination = net::Ipv4(Be32(ip + 16));
        if (transport != attributes.end() && transport->second.second >= 4) {
            headers.sourcePort = Be16(transport->second.first);
            headers.destinationPort = Be16(transport->second.first + 2);
        }
    }
    return headers;
}

}  // namespace

bool TraceEvent::Drops() const {
    return (type == Type::Rule && verdict == NF_DROP) || (type == Type::Policy && policy == NF_DROP);
}

std::vector<TraceEvent> ParseTraceMessages(const void* data, std::size_t size) {
    std::vector<TraceEvent> events;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size >= NLMSG_HDRLEN) {
        nlmsghdr header{};
        std::memcpy(&header, bytes, sizeof header);
        if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > size) {
            break;
        }
        const std::size_t payload = header.nlmsg_len - NLMSG_HDRLEN;
        if (header.nlmsg_type == ((NFNL_SUBSYS_NFTABLES << 8) | NFT_MSG_TRACE) &&
            payload >= sizeof(nfgenmsg)) {
            nfgenmsg general{};
            std::memcpy(&general, bytes + NLMSG_HDRLEN, sizeof general);
            const Attributes attributes = ReadAttributes(bytes + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg)),
                                                         payload - NLMSG_ALIGN(sizeof(nfgenmsg)));
            TraceEvent event;
            event.family = general.nfgen_family;
            event.id = U32(attributes, NFTA_TRACE_ID).value_or(0);
            event.table = Text(attributes, NFTA_TRACE_TABLE);
            event.chain = Text(attributes, NFTA_TRACE_CHAIN);
            switch (U32(attributes, NFTA_TRACE_TYPE).value_or(0)) {
                case NFT_TRACETYPE_POLICY:
                    event.type = TraceEvent::Type::Policy;
                    break;
                case NFT_TRACETYPE_RETURN:
                    event.type = TraceEvent::Type::Return;
                    break;
                case NFT_TRACETYPE_RULE:
                    event.type = TraceEvent::Type::Rule;
                    break;
                default:
                    break;
            }
            if (const auto handle = attributes.find(NFTA_TRACE_RULE_HANDLE);
                handle != attributes.end() && handle->second.second >= 8) {
                event.handle =
                    (std::uint64_t{Be32(handle->second.first)} << 32) | Be32(handle->second.first + 4);
            }
            if (const auto verdict = attributes.find(NFTA_TRACE_VERDICT); verdict != attributes.end()) {
                const Attributes nested = ReadAttributes(verdict->second.first, verdict->second.second);
                if (const auto code = U32(nested, NFTA_VERDICT_CODE)) {
                    event.verdict = static_cast<int>(*code);
                }
                event.target = Text(nested, NFTA_VERDICT_CHAIN);
            }
            if (const auto policy = U32(attributes, NFTA_TRACE_POLICY)) {
                event.policy = static_cast<int>(*policy);
            }
            event.packet = Headers(attributes);
            events.push_back(std::move(event));
        }
        const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
        if (step >= size) {
            break;
        }
        bytes += step;
        size -= step;
    }
    return events;
}

const TraceEvent* TracedPass::Drop() const {
    for (const TraceEvent& event : events) {
        if (event.Drops()) {
            return &event;
        }
    }
    return nullptr;
}

std::vector<TracedPass> GroupPasses(const std::vector<TraceEvent>& events) {
    std::vector<TracedPass> passes;
    std::map<std::uint32_t, std::size_t> open;  // the pass each id's events go to now
    for (const TraceEvent& event : events) {
        if (event.packet) {
            open[event.id] = passes.size();
            passes.push_back({*event.packet, {event}});
        } else if (const auto found = open.find(event.id); found != open.end()) {
            passes[found->second].events.push_back(event);
        }
    }
    return passes;
}

QString FamilyName(int family) {
    switch (family) {
        case NFPROTO_INET:
            return QStringLiteral("inet");
        case NFPROTO_IPV4:
            return QStringLiteral("ip");
        case NFPROTO_IPV6:
            return QStringLiteral("ip6");
        case NFPROTO_ARP:
            return QStringLiteral("arp");
        case NFPROTO_BRIDGE:
            return QStringLiteral("bridge");
        case NFPROTO_NETDEV:
            return QStringLiteral("netdev");
        default:
            return QString::number(family);
    }
}

}  // namespace corvane::cli::firewall
