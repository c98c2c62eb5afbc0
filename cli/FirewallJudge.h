#pragma once
// What the firewall judges share: the answer judged, comparisons of nftables' expressions against it,
// and the fixes of each firewall.
#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <optional>

#include "cli/Firewall.h"

namespace corvane::cli {

// One answer on one network.
struct Arrival {
    LocalNetwork network;
    Answer answer = Answer::ToScan;
    bool tracked = true;  // whether connection tracking has seen it yet
};

enum class Match { Yes, No, Unknown };
Match AllOf(Match a, Match b);

// The elements of a named set or map of the same table, or nothing when they cannot be known.
using SetLookup = std::function<std::optional<QJsonValue>(const QString& name)>;

// Whether an nftables comparison ({"op", "left", "right"}) holds for the arrival.
Match MatchComparison(const QJsonObject& comparison, const Arrival& arrival, const SetLookup& sets);
Match MatchValue(const QJsonObject& left, const QString& op, const QJsonValue& right, const Arrival& arrival,
                 const SetLookup& sets);

// Whether the addresses low..high (host byte order) all lie in the prefix, none does, or some do.
Match RangeWithin(std::uint32_t low, std::uint32_t high, std::uint32_t from, std::uint32_t to);
// "10.66.1.0/24" or "10.66.1.20" as a range; nothing when it is not IPv4.
std::optional<std::pair<std::uint32_t, std::uint32_t>> AddressRange(const QString& text);

// The commands that allow the answers from the subnets in ufw (before its rule number before, when
// not 0), and in firewalld's zone.
QString UfwFix(const QStringList& subnets, int before = 0);
QString FirewalldFix(const QString& zone);

}  // namespace corvane::cli
