#include "cli/firewall/Cgroups.h"

#include <QRegularExpression>

namespace corvane::cli::firewall {

QString CgroupMatch(const QString& rules) {
    static const QRegularExpression match(QStringLiteral(
        "socket cgroupv2 level \\d+ (?:\"[^\"]*\"|\\S+)|-m cgroup (?:--path \\S+|--cgroup \\S+)|"
        "meta cgroup \\S+|xt match cgroup"));
    return match.match(rules).captured(0);
}

QString UnnamedCgroup(const QString& rules) {
    static const QRegularExpression unnamed(QStringLiteral("socket cgroupv2 level \\d+ \\d+(?![\\w/.-])"));
    return unnamed.match(rules).captured(0);
}

}  // namespace corvane::cli::firewall
