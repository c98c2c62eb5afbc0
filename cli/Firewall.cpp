// Each firewall on the host read with its own tool and judged for what it manages.
#include "cli/Firewall.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

#include <optional>

namespace corvane::cli {
namespace {

using State = FirewallVerdict::State;

QString Program(const QString& name) {
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// What a tool printed, in the C locale so that its words are the ones judged; an error when it did not
// run to a good end.
struct Output {
    bool ran = false;
    QString text, errors;
};

Output Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));  // gettext reads it before LC_ALL
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Output output;
    output.ran = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                 process.exitCode() == 0;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    output.text = QString::fromUtf8(process.readAllStandardOutput());
    output.errors = QString::fromUtf8(process.readAllStandardError()).simplified();
    if (output.errors.isEmpty()) {
        output.errors = process.error() == QProcess::Timedout ? QStringLiteral("no answer within 10 s")
                                                              : output.text.simplified();
    }
    return output;
}

FirewallVerdict NotRead(const QString& what, const Output& output) {
    const bool root = geteuid() == 0;
    return {State::CannotTell,
            QStringLiteral("cannot tell: %1 could not be read%2 (%3)")
                .arg(what, root ? QString() : QStringLiteral(" without root"), output.errors),
            root ? QString() : QStringLiteral("run as root to read them: sudo corvane-cli doctor")};
}

// The ports of each service the zones name, from its definition: the machine's own over the packaged one.
QMap<QString, QString> ServicePorts(const QString& zones) {
    QMap<QString, QString> ports;
    static const QRegularExpression services(QStringLiteral("^\\s+services: (.*)$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression port(QStringLiteral("<port\\b[^>]*>"));
    static const QRegularExpression attribute(QStringLiteral("(port|protocol)=\"([^\"]*)\""));
    for (auto match = services.globalMatch(zones); match.hasNext();) {
        for (const QString& service : match.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            for (const QString& folder : {QStringLiteral("/etc/firewalld/services/"),
                                          QStringLiteral("/usr/lib/firewalld/services/")}) {
                QFile definition(folder + service + QStringLiteral(".xml"));
                if (ports.contains(service) || service.contains(QLatin1Char('/')) ||
                    !definition.open(QIODevice::ReadOnly)) {
                    continue;
                }
                QStringList listed;
                const QString text = QString::fromUtf8(definition.readAll());
                for (auto element = port.globalMatch(text); element.hasNext();) {
                    QMap<QString, QString> values;
                    for (auto pair = attribute.globalMatch(element.next().captured(0)); pair.hasNext();) {
                        const QRegularExpressionMatch found = pair.next();
                        values.insert(found.captured(1), found.captured(2));
                    }
                    listed << values.value(QStringLiteral("port")) + QLatin1Char('/') +
                                  values.value(QStringLiteral("protocol"));
                }
                ports.insert(service, listed.join(QLatin1Char(' ')));
            }
        }
    }
    return ports;
}

std::optional<FirewallVerdict> Firewalld(const std::vector<LocalNetwork>& networks) {
    const QString firewallCmd = Program(QStringLiteral("firewall-cmd"));
    if (firewallCmd.isEmpty() ||
        Run(firewallCmd, {QStringLiteral("--state")}).text.trimmed() != QLatin1String("running")) {
        return std::nullopt;
    }
    const Output zones = Run(firewallCmd, {QStringLiteral("--list-all-zones")});
    if (!zones.ran) {
        return NotRead(QStringLiteral("firewalld's zones"), zones);
    }
    const QString defaultZone = Run(firewallCmd, {QStringLiteral("--get-default-zone")}).text.trimmed();
    return JudgeFirewalldZones(zones.text, defaultZone, networks, ServicePorts(zones.text));
}

std::optional<FirewallVerdict> Ufw(const std::vector<LocalNetwork>& networks) {
    const QString ufw = Program(QStringLiteral("ufw"));
    QFile settings(QStringLiteral("/etc/ufw/ufw.conf"));
    if (ufw.isEmpty() || (settings.open(QIODevice::ReadOnly) &&
                          QString::fromUtf8(settings.readAll())
                              .contains(QRegularExpression(QStringLiteral("^ENABLED=no"),
                                                           QRegularExpression::MultilineOption)))) {
        return std::nullopt;  // not there, or not enabled
    }
    const Output status = Run(ufw, {QStringLiteral("status"), QStringLiteral("verbose")});
    if (!status.ran) {
        return NotRead(QStringLiteral("ufw's rules"), status);
    }
    return JudgeUfwStatus(status.text, networks);
}

}  // namespace

FirewallVerdict JudgeIptablesSave(const QString& save) {
    for (const QString& line : save.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("-A ")) ||
            (line.startsWith(QLatin1Char(':')) && !line.contains(QLatin1String(" ACCEPT ")))) {
            return {
                State::CannotTell,
                QStringLiteral("cannot tell: legacy iptables rules are not judged here: ") + line.trimmed(),
                {}};
        }
    }
    return {State::Accepts, QStringLiteral("legacy iptables has no rules"), {}};
}

FirewallVerdict InspectFirewall(const std::vector<LocalNetwork>& networks) {
    std::vector<FirewallVerdict> verdicts;
    QSet<QString> managed;  // tables that a firewall above nftables manages and was asked about
    if (auto verdict = Firewalld(networks)) {
        verdicts.push_back(*verdict);
        managed << QStringLiteral("inet firewalld") << QStringLiteral("ip firewalld")
                << QStringLiteral("ip6 firewalld");
    }
    if (auto verdict = Ufw(networks)) {
        verdicts.push_back(*verdict);
        managed << QStringLiteral("ip filter") << QStringLiteral("ip6 filter");
    }
    if (const QString nft = Program(QStringLiteral("nft")); !nft.isEmpty()) {
        const Output rules =
            Run(nft, {QStringLiteral("-j"), QStringLiteral("list"), QStringLiteral("ruleset")});
        verdicts.push_back(rules.ran ? JudgeNftRuleset(rules.text.toUtf8(), networks, managed)
                                     : NotRead(QStringLiteral("the nftables rules"), rules));
    }
    // The kernel lists the legacy tables in use; reading them with nothing there would load them.
    QFile legacyTables(QStringLiteral("/proc/net/ip_tables_names"));
    if (legacyTables.open(QIODevice::ReadOnly) && !legacyTables.readAll().trimmed().isEmpty()) {
        const QString legacy = Program(QStringLiteral("iptables-legacy-save"));
        const Output save = legacy.isEmpty()
                                ? Output{false, {}, QStringLiteral("iptables-legacy-save is not installed")}
                                : Run(legacy, {});
        verdicts.push_back(save.ran ? JudgeIptablesSave(save.text)
                                    : NotRead(QStringLiteral("legacy iptables"), save));
    }
    if (verdicts.empty()) {
        return {State::CannotTell,
                QStringLiteral("cannot tell: neither nft nor ufw nor firewall-cmd is installed"),
                {}};
    }
    for (const State state : {State::Drops, State::CannotTell}) {
        for (const FirewallVerdict& verdict : verdicts) {
            if (verdict.state == state) {
                return verdict;
            }
        }
    }
    QStringList why;
    for (const FirewallVerdict& verdict : verdicts) {
        why << verdict.why;
    }
    return {State::Accepts, why.join(QStringLiteral("; ")), {}};
}

}  // namespace corvane::cli
