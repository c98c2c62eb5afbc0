// The decisions of a firewall on each answer put into one verdict, and the fixes that add an allow.
#include <QRegularExpression>

#include "cli/FirewallJudge.h"
#include "net/HostAddress.h"

#include <arpa/inet.h>

namespace corvane::cli {
namespace {

using State = FirewallVerdict::State;
using Kind = Decision::Kind;

QString AnswersText(bool scan, bool get) {
    return scan && get ? QStringLiteral("the answers to SCAN and GET")
           : scan      ? QStringLiteral("the answers to SCAN")
                       : QStringLiteral("the answers to GET");
}

}  // namespace

QString LocalNetwork::Subnet() const {
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return QStringLiteral("%1/%2")
        .arg(QString::fromStdString(net::DottedText(htonl(address & mask))))
        .arg(prefix);
}

FirewallVerdict Summarize(const QString& firewall, const std::vector<LocalNetwork>& networks,
                          const std::vector<Decisions>& decisions, const FixFor& fixFor) {
    // The first drop decides, else the first rule that cannot be judged; each is told with every
    // network and answer it decides the same way.
    for (const Kind kind : {Kind::Drop, Kind::Unsure}) {
        const Decision* first = nullptr;
        bool scan = false;
        bool get = false;
        QStringList names;
        QStringList subnets;
        for (std::size_t i = 0; i < decisions.size(); ++i) {
            const auto& [toScan, toGet] = decisions[i];
            for (const Decision* decision : {&toScan, &toGet}) {
                if (decision->kind == kind && !first) {
                    first = decision;
                }
            }
            const bool scanHere = toScan.kind == kind && toScan.where == first->where;
            const bool getHere = toGet.kind == kind && first && toGet.where == first->where;
            if (scanHere || getHere) {
                scan = scan || scanHere;
                get = get || getHere;
                names << networks[i].interface;
                subnets << networks[i].Subnet();
            }
        }
        if (!first) {
            continue;
        }
        const QString where = first->where;
        const QString on = names.join(QStringLiteral(", "));
        if (kind == Kind::Drop) {
            return {State::Drops,
                    QStringLiteral("%1: %2 drops %3 on %4").arg(firewall, where, AnswersText(scan, get), on),
                    fixFor(first->place, subnets)};
        }
        return {State::CannotTell,
                QStringLiteral("cannot tell: %1 %2 decides on %3 on %4 by what is not judged here")
                    .arg(firewall, where, AnswersText(scan, get), on),
                {}};
    }
    QStringList names;
    for (const LocalNetwork& network : networks) {
        names << network.interface;
    }
    if (names.isEmpty()) {
        return {
            State::CannotTell, QStringLiteral("cannot tell: no interface to judge %1 for").arg(firewall), {}};
    }
    return {State::Accepts,
            QStringLiteral("%1 lets the answers to SCAN and GET in on %2")
                .arg(firewall, names.join(QStringLiteral(", "))),
            {}};
}

QString UfwFix(const QStringList& subnets, int before) {
    // An allow is added at the end, after any rule that denies the port, unless it is put before it.
    const QString where = before > 0 ? QStringLiteral("insert %1 ").arg(before) : QString();
    QStringList commands;
    for (const QString& subnet : subnets) {
        commands << QStringLiteral("sudo ufw %1allow from %2 to any app corvane").arg(where, subnet);
    }
    return commands.join(QStringLiteral(" && "));
}

QString FirewalldFix(const QString& zone) {
    const QString inZone = zone.isEmpty() ? QString() : QStringLiteral(" --zone=") + zone;
    return QStringLiteral(
               "sudo firewall-cmd --permanent%1 --add-service=corvane && sudo firewall-cmd --reload")
        .arg(inZone);
}

bool PortsTakeUdp(const QString& ports, std::uint16_t port) {
    for (const QString& item : ports.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList spec = item.split(QLatin1Char('/'));
        if (spec.size() > 2 || (spec.size() == 2 && spec[1] != QLatin1String("udp"))) {
            continue;
        }
        for (const QString& part : spec[0].split(QLatin1Char(','))) {
            const QStringList range = part.split(QRegularExpression(QStringLiteral("[:-]")));
            bool fromOk = false;
            bool toOk = false;
            const int from = range.front().toInt(&fromOk);
            const int to = range.back().toInt(&toOk);
            if (fromOk && toOk && range.size() <= 2 && from <= port && port <= to) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace corvane::cli
