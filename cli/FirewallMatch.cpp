// nftables' comparisons judged for one answer: what each field of it holds, and what is not known.
#include <QJsonArray>

#include "cli/FirewallJudge.h"
#include "net/HostAddress.h"

#include <arpa/inet.h>

namespace corvane::cli {
namespace {

constexpr double AnswerPort = 6666;  // the device's port and Corvane's

// What the arrival holds in one field.
struct Field {
    enum class Type { Absent, Unknowable, Number, Names, Addresses, Boolean };
    Type type = Type::Unknowable;
    double number = 0;
    QStringList names;   // equal ways of writing its value
    QStringList domain;  // when set, the only values judged; any other is unknown
    std::uint32_t low = 0, high = 0;
    bool flag = false;
};

Field OfType(Field::Type type) {
    Field field;
    field.type = type;
    return field;
}

Field Names(QStringList names, QStringList domain = {}) {
    Field field = OfType(Field::Type::Names);
    field.names = std::move(names);
    field.domain = std::move(domain);
    return field;
}

Field Number(double value) {
    Field field = OfType(Field::Type::Number);
    field.number = value;
    return field;
}

Field Addresses(std::uint32_t low, std::uint32_t high) {
    Field field = OfType(Field::Type::Addresses);
    field.low = low;
    field.high = high;
    return field;
}

Field PayloadField(const QString& protocol, const QString& name, const Arrival& arrival) {
    static const QStringList absent = {
        QStringLiteral("ip6"),  QStringLiteral("tcp"),     QStringLiteral("icmp"), QStringLiteral("icmpv6"),
        QStringLiteral("sctp"), QStringLiteral("dccp"),    QStringLiteral("esp"),  QStringLiteral("ah"),
        QStringLiteral("comp"), QStringLiteral("udplite"), QStringLiteral("igmp"), QStringLiteral("arp"),
        QStringLiteral("gre")};
    if (absent.contains(protocol)) {
        return OfType(Field::Type::Absent);
    }
    if ((protocol == QLatin1String("udp") || protocol == QLatin1String("th")) &&
        (name == QLatin1String("sport") || name == QLatin1String("dport"))) {
        return Number(AnswerPort);
    }
    if (protocol == QLatin1String("ip")) {
        const LocalNetwork& network = arrival.network;
        const std::uint32_t mask = network.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - network.prefix);
        if (name == QLatin1String("saddr")) {
            return Addresses(network.address & mask, network.address | ~mask);
        }
        if (name == QLatin1String("daddr")) {
            return Addresses(network.address, network.address);
        }
        if (name == QLatin1String("protocol")) {
            return Names({QStringLiteral("udp"), QStringLiteral("17")});
        }
        if (name == QLatin1String("version")) {
            return Number(4);
        }
    }
    return {};
}

Field FieldOf(const QJsonObject& left, const Arrival& arrival) {
    const bool toScan = arrival.answer == Answer::ToScan;
    if (left.contains(QStringLiteral("payload"))) {
        const QJsonObject payload = left.value(QStringLiteral("payload")).toObject();
        return PayloadField(payload.value(QStringLiteral("protocol")).toString(),
                            payload.value(QStringLiteral("field")).toString(), arrival);
    }
    if (left.contains(QStringLiteral("meta"))) {
        const QString key =
            left.value(QStringLiteral("meta")).toObject().value(QStringLiteral("key")).toString();
        if (key == QLatin1String("l4proto")) {
            return Names({QStringLiteral("udp"), QStringLiteral("17")});
        }
        if (key == QLatin1String("nfproto")) {
            return Names({QStringLiteral("ipv4")});
        }
        if (key == QLatin1String("protocol")) {
            return Names({QStringLiteral("ip")});
        }
        if (key == QLatin1String("iifname") || key == QLatin1String("iif")) {
            return Names({arrival.network.interface});
        }
        if (key == QLatin1String("pkttype")) {
            return Names({QStringLiteral("host")});
        }
        return {};
    }
    if (left.contains(QStringLiteral("ct"))) {
        const QString key =
            left.value(QStringLiteral("ct")).toObject().value(QStringLiteral("key")).toString();
        if (!arrival.tracked) {
            // Without a connection the kernel calls its state invalid, and has nothing else to compare.
            return key == QLatin1String("state") ? Names({QStringLiteral("invalid")})
                                                 : OfType(Field::Type::Absent);
        }
        if (key == QLatin1String("state")) {
            return Names({toScan ? QStringLiteral("new") : QStringLiteral("established")});
        }
        if (key == QLatin1String("direction")) {
            return Names({toScan ? QStringLiteral("original") : QStringLiteral("reply")});
        }
        if (key == QLatin1String("l3proto")) {
            return Names({QStringLiteral("ipv4"), QStringLiteral("ip")});
        }
        if (key == QLatin1String("protocol")) {
            return Names({QStringLiteral("udp"), QStringLiteral("17")});
        }
        if (key == QLatin1String("status")) {
            // Nothing on the host translates the devices' addresses; the answer to GET has a reply seen.
            QStringList set;
            if (!toScan) {
                set << QStringLiteral("seen-reply") << QStringLiteral("confirmed");
            }
            return Names(
                set, {QStringLiteral("dnat"), QStringLiteral("snat"), QStringLiteral("expected"),
                      QStringLiteral("seen-reply"), QStringLiteral("confirmed"), QStringLiteral("dying")});
        }
        return {};
    }
    if (left.contains(QStringLiteral("fib"))) {
        // The route back to a device on the subnet leaves by the interface it came in on; the address it
        // came to is one of the host's.
        const QJsonObject fib = left.value(QStringLiteral("fib")).toObject();
        const QJsonArray flags = fib.value(QStringLiteral("flags")).toArray();
        const QString result = fib.value(QStringLiteral("result")).toString();
        if (flags.contains(QStringLiteral("saddr")) && result == QLatin1String("oif")) {
            Field field = OfType(Field::Type::Boolean);
            field.flag = true;
            return field;
        }
        if (flags.contains(QStringLiteral("daddr")) && result == QLatin1String("type")) {
            return Names({QStringLiteral("local")});
        }
    }
    return {};
}

QJsonValue Unwrapped(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    return object.contains(QStringLiteral("elem"))
               ? object.value(QStringLiteral("elem")).toObject().value(QStringLiteral("val"))
               : element;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ElementRange(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    if (element.isString()) {
        return AddressRange(element.toString());
    }
    if (object.contains(QStringLiteral("prefix"))) {
        const QJsonObject prefix = object.value(QStringLiteral("prefix")).toObject();
        return AddressRange(QStringLiteral("%1/%2")
                                .arg(prefix.value(QStringLiteral("addr")).toString())
                                .arg(prefix.value(QStringLiteral("len")).toInt()));
    }
    const QJsonArray range = object.value(QStringLiteral("range")).toArray();
    const auto from = AddressRange(range.at(0).toString());
    const auto to = AddressRange(range.at(1).toString());
    if (range.size() == 2 && from && to) {
        return std::pair(from->first, to->second);
    }
    return std::nullopt;
}

Match MatchElement(const Field& field, const QJsonValue& element) {
    switch (field.type) {
        case Field::Type::Absent:
            return Match::No;
        case Field::Type::Unknowable:
            return Match::Unknown;
        case Field::Type::Number: {
            const QJsonArray range = element.toObject().value(QStringLiteral("range")).toArray();
            if (element.isDouble()) {
                return element.toDouble() == field.number ? Match::Yes : Match::No;
            }
            if (range.size() == 2 && range[0].isDouble() && range[1].isDouble()) {
                return range[0].toDouble() <= field.number && field.number <= range[1].toDouble() ? Match::Yes
                                                                                                  : Match::No;
            }
            return Match::Unknown;
        }
        case Field::Type::Names: {
            const QString text =
                element.isDouble() ? QString::number(element.toInteger()) : element.toString();
            if (text.isEmpty() || (!field.domain.isEmpty() && !field.domain.contains(text))) {
                return Match::Unknown;
            }
            for (const QString& name : field.names) {
                if (name == text || (text.endsWith(QLatin1Char('*')) && name.startsWith(text.chopped(1)))) {
                    return Match::Yes;
                }
            }
            return Match::No;
        }
        case Field::Type::Addresses: {
            const auto range = ElementRange(element);
            return range ? RangeWithin(field.low, field.high, range->first, range->second) : Match::Unknown;
        }
        case Field::Type::Boolean:
            return element.isBool() ? (element.toBool() == field.flag ? Match::Yes : Match::No)
                                    : Match::Unknown;
    }
    return Match::Unknown;
}

Match AnyOf(Match a, Match b) {
    return a == Match::Yes || b == Match::Yes ? Match::Yes
           : a == Match::No && b == Match::No ? Match::No
                                              : Match::Unknown;
}

// Whether the element equals the left side: a concatenation compares part by part.
Match Equal(const QJsonObject& left, const QJsonValue& element, const Arrival& arrival) {
    const QJsonArray parts = left.value(QStringLiteral("concat")).toArray();
    if (parts.isEmpty()) {
        return MatchElement(FieldOf(left, arrival), element);
    }
    const QJsonArray values = element.toObject().value(QStringLiteral("concat")).toArray();
    if (values.size() != parts.size()) {
        return Match::Unknown;
    }
    Match match = Match::Yes;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        match = AllOf(match, MatchElement(FieldOf(parts[i].toObject(), arrival), Unwrapped(values[i])));
    }
    return match;
}

}  // namespace

Match AllOf(Match a, Match b) {
    return a == Match::No || b == Match::No     ? Match::No
           : a == Match::Yes && b == Match::Yes ? Match::Yes
                                                : Match::Unknown;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> AddressRange(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    const auto address = net::ParseDottedQuad(parts.front().toStdString());
    bool number = parts.size() == 1;
    const int prefix = parts.size() == 2 ? parts[1].toInt(&number) : 32;
    if (!address || !number || prefix < 0 || prefix > 32 || parts.size() > 2) {
        return std::nullopt;
    }
    const std::uint32_t host = ntohl(*address);
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return std::pair(host & mask, host | ~mask);
}

Match RangeWithin(std::uint32_t low, std::uint32_t high, std::uint32_t from, std::uint32_t to) {
    if (from <= low && high <= to) {
        return Match::Yes;
    }
    return high < from || to < low ? Match::No : Match::Unknown;
}

Match MatchValue(const QJsonObject& left, const QString& op, const QJsonValue& right, const Arrival& arrival,
                 const SetLookup& sets) {
    QJsonArray elements;
    if (right.isString() && right.toString().startsWith(QLatin1Char('@'))) {
        const auto named = sets(right.toString().mid(1));
        if (!named) {
            return Match::Unknown;
        }
        elements = named->isArray() ? named->toArray() : QJsonArray{*named};
    } else if (right.isArray()) {
        elements = right.toArray();  // flags: any of them
    } else if (right.toObject().contains(QStringLiteral("set"))) {
        elements = right.toObject().value(QStringLiteral("set")).toArray();
    } else {
        elements = {right};
    }
    if (op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=") ||
        op == QLatin1String(">=")) {
        const Field field = FieldOf(left, arrival);
        if (field.type == Field::Type::Absent) {
            return Match::No;
        }
        if (field.type != Field::Type::Number || !right.isDouble()) {
            return Match::Unknown;
        }
        const double value = right.toDouble();
        const bool holds = op == QLatin1String("<")    ? field.number < value
                           : op == QLatin1String(">")  ? field.number > value
                           : op == QLatin1String("<=") ? field.number <= value
                                                       : field.number >= value;
        return holds ? Match::Yes : Match::No;
    }
    Match match = Match::No;
    for (const QJsonValue element : elements) {
        match = AnyOf(match, Equal(left, Unwrapped(element), arrival));
    }
    if (op == QLatin1String("!=")) {
        // A header the answer does not have fails the rule whatever the comparison.
        if (FieldOf(left, arrival).type == Field::Type::Absent) {
            return Match::No;
        }
        return match == Match::Yes ? Match::No : match == Match::No ? Match::Yes : Match::Unknown;
    }
    return op == QLatin1String("==") || op == QLatin1String("in") ? match : Match::Unknown;
}

Match MatchComparison(const QJsonObject& comparison, const Arrival& arrival, const SetLookup& sets) {
    return MatchValue(comparison.value(QStringLiteral("left")).toObject(),
                      comparison.value(QStringLiteral("op")).toString(),
                      comparison.value(QStringLiteral("right")), arrival, sets);
}

}  // namespace corvane::cli
