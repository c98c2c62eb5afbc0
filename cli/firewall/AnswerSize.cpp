#include "cli/firewall/AnswerSize.h"

#include <QRegularExpression>
#include <QStringList>

namespace corvane::cli::firewall {

QString UnmirroredSize(const QString& rules) {
    static const QRegularExpression length(
        QStringLiteral("\\b(meta length|ip length|udp length|ip6 length)\\b|(-m length)\\b"));
    static const QRegularExpression fragment(
        QStringLiteral("\\b(ip frag-off)\\b|(?:^|\\s)(-f|--fragment)(?=\\s|$)"));
    // A rule on another protocol alone never sees an answer.
    static const QRegularExpression other(QStringLiteral("\\b(?:tcp|icmp|icmpv6|sctp|dccp|igmp)\\b"));
    static const QRegularExpression udp(QStringLiteral("\\budp\\b"));
    for (const QString& line : rules.split(QLatin1Char('\n'))) {
        if (other.match(line).hasMatch() && !udp.match(line).hasMatch()) {
            continue;
        }
        if (const auto match = length.match(line); match.hasMatch()) {
            return QStringLiteral(
                       "a rule matches the length of a packet (%1), and the private copy's answers are "
                       "not as long as the devices' own")
                .arg(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
        if (const auto match = fragment.match(line); match.hasMatch()) {
            return QStringLiteral(
                       "a rule matches fragments (%1), and the private copy's answers are never long enough "
                       "to be split, as a device's long answer is where the link's MTU is smaller")
                .arg(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
    }
    return {};
}

}  // namespace corvane::cli::firewall
