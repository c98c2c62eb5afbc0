#include "cli/firewall/Fix.h"

#include "protocol/ControlBytes.h"

namespace corvane::cli::firewall {
namespace {

QString Port() {
    return QString::number(protocol::ProtocolPort);
}

// iptables' arguments for the allow, at the place's position or after the chain's rules.
QStringList IptablesAllow(const Place& place, const QString& chain, int position, const QString& subnet) {
    QStringList arguments;
    if (place.table != QLatin1String("filter")) {
        arguments << QStringLiteral("-t") << place.table;
    }
    if (position > 0) {
        arguments << QStringLiteral("-I") << chain << QString::number(position);
    } else {
        arguments << QStringLiteral("-A") << chain;
    }
    arguments << QStringLiteral("-s") << subnet << QStringLiteral("-p") << QStringLiteral("udp")
              << QStringLiteral("--dport") << Port() << QStringLiteral("-j") << QStringLiteral("ACCEPT");
    return arguments;
}

// A rule's text quoted in a sentence: in single quotes where it holds double ones ('iifname "cv1" drop').
QString Quoted(const QString& text) {
    const QChar quote = text.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    return quote + text + quote;
}

QString Command(const QString& tool, const QStringList& arguments) {
    return QStringLiteral("sudo ") + tool + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

QString Persistent() {
    return QStringLiteral(
        "to keep it after a reboot: sudo netfilter-persistent save (from the package "
        "iptables-persistent)");
}

}  // namespace

bool Place::operator==(const Place& other) const {
    return owner == other.owner && family == other.family && table == other.table && chain == other.chain &&
           policy == other.policy && through == other.through && copyHandle == other.copyHandle &&
           position == other.position && direct == other.direct && zone == other.zone &&
           firewalldPolicy == other.firewalldPolicy;
}

QString OwnerName(Owner owner) {
    switch (owner) {
        case Owner::Nftables:
            return QStringLiteral("nftables");
        case Owner::IptablesNft:
            return QStringLiteral("iptables-nft");
        case Owner::IptablesLegacy:
            return QStringLiteral("legacy iptables");
        case Owner::Ufw:
            return QStringLiteral("ufw");
        case Owner::Firewalld:
            return QStringLiteral("firewalld");
    }
    return {};
}

QString Describe(const Place& place) {
    const QString nftRule = QStringLiteral("rule %1 %2 %3 handle %4 (%5)")
                                .arg(place.family, place.table, place.chain)
                                .arg(place.hostHandle)
                                .arg(place.rule);
    const QString after =
        place.through.isEmpty() ? QString() : QStringLiteral(", after chain %1").arg(place.through);
    const QString nftPolicy =
        QStringLiteral("the policy of chain %1 %2 %3").arg(place.family, place.table, place.chain) + after;
    const QString iptablesWhere = place.table == QLatin1String("filter")
                                      ? QStringLiteral("chain %1").arg(place.chain)
                                      : QStringLiteral("chain %1 of table %2").arg(place.chain, place.table);
    const QString iptablesRule =
        place.position > 0 && !place.rule.isEmpty()
            ? QStringLiteral("rule %1 of %2 (%3)").arg(place.position).arg(iptablesWhere, place.rule)
            : QStringLiteral("a rule of %1").arg(iptablesWhere);
    switch (place.owner) {
        case Owner::Nftables:
            return place.policy ? nftPolicy : nftRule;
        case Owner::IptablesNft:
        case Owner::IptablesLegacy:
            if (place.direct && !place.policy) {
                return QStringLiteral("%1, which firewalld's direct rule (priority %2) made")
                    .arg(iptablesRule)
                    .arg(*place.direct);
            }
            return place.policy ? QStringLiteral("the policy of %1").arg(iptablesWhere) + after
                                : iptablesRule;
        case Owner::Ufw:
            if (place.policy) {
                return QStringLiteral("its default policy for incoming traffic");
            }
            if (!place.ufwFile.isEmpty()) {
                return QStringLiteral("the rule %1 of /etc/ufw/%2").arg(Quoted(place.rule), place.ufwFile);
            }
            return place.ufwNumber > 0
                       ? QStringLiteral("its rule %1 (%2)").arg(place.ufwNumber).arg(place.rule)
                       : iptablesRule;
        case Owner::Firewalld: {
            const QString what = place.policy ? nftPolicy : nftRule;
            if (!place.firewalldPolicy.isEmpty()) {
                return QStringLiteral("its policy %1, by %2").arg(place.firewalldPolicy, what);
            }
            return place.zone.isEmpty() ? what : QStringLiteral("its zone %1, by %2").arg(place.zone, what);
        }
    }
    return {};
}

Fix FixFor(const Place& place, const QString& subnet) {
    // Where the allow goes: a policy's after the last rule of the chain the packet ended in.
    const QString into = place.policy && !place.through.isEmpty() ? place.through : place.chain;
    Fix fix;
    fix.subnet = subnet;
    const QString allow = QStringLiteral("ip saddr %1 udp dport %2 accept").arg(subnet, Port());
    switch (place.owner) {
        case Owner::Nftables: {
            QStringList host = place.policy ? QStringList{QStringLiteral("add"), QStringLiteral("rule")}
                                            : QStringList{QStringLiteral("insert"), QStringLiteral("rule")};
            host << place.family << place.table << into;
            QStringList copy = host;
            if (!place.policy) {
                host << QStringLiteral("position") << QString::number(place.hostHandle);
                copy << QStringLiteral("position") << QString::number(place.copyHandle);
            }
            host << allow;
            copy << allow.split(QLatin1Char(' '));
            fix.commands << Command(QStringLiteral("nft"), host);
            fix.copy = {QStringLiteral("nft"), copy};
            fix.keep = place.policy
                           ? QStringLiteral(
                                 "to keep it after a reboot, put \"%1\" last in chain %2 of table %3 %4 "
                                 "in /etc/nftables.conf")
                                 .arg(allow, into, place.family, place.table)
                           : QStringLiteral(
                                 "to keep it after a reboot, put \"%1\" in chain %2 of table %3 %4 in "
                                 "/etc/nftables.conf, just before %5")
                                 .arg(allow, place.chain, place.family, place.table, Quoted(place.rule));
            break;
        }
        case Owner::IptablesNft:
        case Owner::IptablesLegacy: {
            const QString tool = place.owner == Owner::IptablesNft ? QStringLiteral("iptables-nft")
                                                                   : QStringLiteral("iptables-legacy");
            const QStringList arguments =
                IptablesAllow(place, into, place.policy ? 0 : place.position, subnet);
            fix.copy = {tool, arguments};
            if (place.direct) {
                // firewalld puts its direct rules back at each reload: the allow is one of them, ahead.
                const QString rule = QStringLiteral("ipv4 %1 %2 %3 -s %4 -p udp --dport %5 -j ACCEPT")
                                         .arg(place.table, place.chain)
                                         .arg(*place.direct - 1)
                                         .arg(subnet, Port());
                fix.commands
                    << QStringLiteral(
                           "sudo firewall-cmd --direct --add-rule %1 && sudo firewall-cmd --permanent "
                           "--direct --add-rule %1")
                           .arg(rule);
                break;
            }
            fix.commands << Command(tool, arguments);
            fix.keep = Persistent();
            break;
        }
        case Owner::Ufw: {
            if (!place.ufwFile.isEmpty()) {
                const QStringList arguments = IptablesAllow(place, place.chain, place.position, subnet);
                fix.commands << Command(QStringLiteral("iptables-nft"), arguments);
                fix.copy = {QStringLiteral("iptables-nft"), arguments};
                fix.keep =
                    QStringLiteral(
                        "to keep it after a reboot, put \"-A %1 -s %2 -p udp --dport %3 -j ACCEPT\" in "
                        "/etc/ufw/%4, just before %5")
                        .arg(place.chain, subnet, Port(), place.ufwFile, Quoted(place.rule));
                break;
            }
            const QString where =
                place.ufwNumber > 0 ? QStringLiteral("insert %1 ").arg(place.ufwNumber) : QString();
            fix.commands << QStringLiteral("sudo ufw %1allow from %2 to any app corvane").arg(where, subnet);
            fix.copy = {QStringLiteral("iptables-nft"),
                        IptablesAllow(place, QStringLiteral("ufw-user-input"),
                                      place.ufwNumber > 0 ? place.position : 0, subnet)};
            fix.copyIsTheRule = true;
            break;
        }
        case Owner::Firewalld: {
            // A rich rule needs no service file: a firewalld that was running when Corvane's service
            // arrived knows none at runtime. It is also narrower than the service: the subnet alone.
            const QString which = place.firewalldPolicy.isEmpty()
                                      ? QStringLiteral("--zone=") + place.zone
                                      : QStringLiteral("--policy=") + place.firewalldPolicy;
            const QString rich = QStringLiteral(
                                     "'rule family=\"ipv4\" source address=\"%1\" port port=\"%2\" "
                                     "protocol=\"udp\" accept'")
                                     .arg(subnet, Port());
            // A zone bound at runtime only is not the interface's after a reload: the permanent half goes
            // where it will be then.
            const bool runtimeOnly = place.firewalldPolicy.isEmpty() && !place.permanentZone.isEmpty() &&
                                     place.permanentZone != place.zone;
            const QString lasting = runtimeOnly ? QStringLiteral("--zone=") + place.permanentZone : which;
            fix.commands << QStringLiteral(
                                "sudo firewall-cmd %1 --add-rich-rule=%2 && sudo firewall-cmd --permanent %3 "
                                "--add-rich-rule=%2")
                                .arg(which, rich, lasting);
            if (runtimeOnly) {
                fix.keep =
                    QStringLiteral(
                        "%1 is in zone %2 at runtime only: after a reload or a reboot it is in zone %3, "
                        "which the permanent half opens")
                        .arg(place.interface, place.zone, place.permanentZone);
            }
            const QString chain =
                place.firewalldPolicy.isEmpty()
                    ? QStringLiteral("filter_IN_%1_allow").arg(place.zone)
                    : QStringLiteral("filter_IN_policy_%1_allow").arg(place.firewalldPolicy);
            fix.copy = {QStringLiteral("nft"),
                        {QStringLiteral("add"), QStringLiteral("rule"), place.family, place.table, chain,
                         QStringLiteral("ip"), QStringLiteral("saddr"), subnet, QStringLiteral("udp"),
                         QStringLiteral("dport"), Port(), QStringLiteral("ct"), QStringLiteral("state"),
                         QStringLiteral("{"), QStringLiteral("new,"), QStringLiteral("untracked"),
                         QStringLiteral("}"), QStringLiteral("accept")}};
            fix.copyIsTheRule = true;
            break;
        }
    }
    return fix;
}

}  // namespace corvane::cli::firewall
