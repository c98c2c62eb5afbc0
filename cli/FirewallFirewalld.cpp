// firewalld judged from its zones: the zone each answer falls into, and whether that zone lets it in.
#include <QRegularExpression>

#include "cli/FirewallJudge.h"

namespace corvane::cli {
namespace {

using Kind = Decision::Kind;

struct Zone {
    QString name;
    QMap<QString, QString> settings;  // "target" -> "default", "services" -> "ssh dhcpv6-client", ...
    QStringList richRules;
    QStringList Words(const char* key) const {
        return settings.value(QString::fromLatin1(key)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
};

std::vector<Zone> Zones(const QString& text) {
    static const QRegularExpression heading(QStringLiteral("^(\\S+)(?: \\((.*)\\))?\\s*$"));
    static const QRegularExpression setting(QStringLiteral("^\\s+([a-z -]+): ?(.*)$"));
    std::vector<Zone> zones;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch zone = heading.match(line);
        const QRegularExpressionMatch item = setting.match(line);
        if (zone.hasMatch()) {
            zones.push_back({zone.captured(1), {}, {}});
        } else if (!zones.empty() && item.hasMatch()) {
            zones.back().settings.insert(item.captured(1), item.captured(2).trimmed());
        } else if (!zones.empty() && line.trimmed().startsWith(QLatin1String("rule "))) {
            zones.back().richRules << line.trimmed();
        }
    }
    return zones;
}

// The zone an answer from the network falls into: by its source address first, then by the interface,
// else the default zone.
const Zone* ZoneOf(const std::vector<Zone>& zones, const QString& defaultZone, const LocalNetwork& network,
                   QString& unsure) {
    const std::uint32_t mask = network.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - network.prefix);
    for (const Zone& zone : zones) {
        for (const QString& source : zone.Words("sources")) {
            const auto range = AddressRange(source);
            const Match match = range ? RangeWithin(network.address & mask, network.address | ~mask,
                                                    range->first, range->second)
                                      : Match::Unknown;
            if (match == Match::Yes) {
                return &zone;
            }
            if (match == Match::Unknown && unsure.isEmpty()) {
                unsure = QStringLiteral("source %1 of zone %2").arg(source, zone.name);
            }
        }
    }
    for (const Zone& zone : zones) {
        if (zone.Words("interfaces").contains(network.interface)) {
            return &zone;
        }
    }
    for (const Zone& zone : zones) {
        if (zone.name == defaultZone) {
            return &zone;
        }
    }
    return nullptr;
}

Decision DecideScan(const Zone& zone, const QMap<QString, QString>& servicePorts) {
    const QString target = zone.settings.value(QStringLiteral("target"));
    const QString where = QStringLiteral("zone %1").arg(zone.name);
    if (target == QLatin1String("ACCEPT")) {
        return {Kind::Accept, where, {}};
    }
    for (const QString& rule : zone.richRules) {
        if (!rule.contains(QLatin1String("family=\"ipv6\""))) {
            return {Kind::Unsure, QStringLiteral("rich rule '%1' of zone %2").arg(rule, zone.name), {}};
        }
    }
    if (target != QLatin1String("default")) {  // DROP, %%REJECT%%
        return {Kind::Drop, QStringLiteral("zone %1 (target %2)").arg(zone.name, target), zone.name};
    }
    const bool open = PortsTakeUdp(zone.settings.value(QStringLiteral("ports")), 6666) ||
                      PortsTakeUdp(zone.settings.value(QStringLiteral("source-ports")), 6666) ||
                      zone.Words("protocols").contains(QStringLiteral("udp"));
    if (open) {
        return {Kind::Accept, where, {}};
    }
    for (const QString& service : zone.Words("services")) {
        if (!servicePorts.contains(service)) {
            return {
                Kind::Unsure,
                QStringLiteral("service %1 of zone %2, whose ports are not known").arg(service, zone.name),
                {}};
        }
        if (PortsTakeUdp(servicePorts.value(service), 6666)) {
            return {Kind::Accept, where, {}};
        }
    }
    return {Kind::Drop,
            QStringLiteral("zone %1, which allows neither UDP 6666 nor the service corvane,").arg(zone.name),
            zone.name};
}

}  // namespace

FirewallVerdict JudgeFirewalldZones(const QString& zones, const QString& defaultZone,
                                    const std::vector<LocalNetwork>& networks,
                                    const QMap<QString, QString>& servicePorts) {
    const std::vector<Zone> read = Zones(zones);
    std::vector<Decisions> decisions;
    for (const LocalNetwork& network : networks) {
        QString unsure;
        const Zone* zone = ZoneOf(read, defaultZone, network, unsure);
        const Decision established{Kind::Accept, QStringLiteral("its rule for established connections"), {}};
        if (!unsure.isEmpty() || !zone) {
            const QString where =
                zone ? unsure : QStringLiteral("the zone of %1, which is not known").arg(network.interface);
            decisions.emplace_back(Decision{Kind::Unsure, where, {}}, established);
        } else {
            decisions.emplace_back(DecideScan(*zone, servicePorts), established);
        }
    }
    return Summarize(QStringLiteral("firewalld"), networks, decisions,
                     [](const QString& zone, const QStringList&) { return FirewalldFix(zone); });
}

}  // namespace corvane::cli
