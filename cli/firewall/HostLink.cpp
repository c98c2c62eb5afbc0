#include "cli/firewall/HostLink.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

#include "cli/firewall/Tools.h"
#include "net/HostAddress.h"

namespace corvane::cli::firewall {
namespace {

QString SysFile(const QString& name, const char* file) {
    QFile read(QStringLiteral("/sys/class/net/%1/%2").arg(name, QLatin1String(file)));
    return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()).trimmed() : QString();
}

int Number(const QString& text, int otherwise) {
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : otherwise;
}

}  // namespace

bool IsMac(const QString& text) {
    static const QRegularExpression mac(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$"));
    return mac.match(text).hasMatch() && text != QLatin1String("00:00:00:00:00:00");
}

HostLink ReadHostLink(const QString& name) {
    HostLink link;
    link.group = Number(SysFile(name, "netdev_group"), 0);
    link.mtu = Number(SysFile(name, "mtu"), 0);
    link.type = Number(SysFile(name, "type"), 1);
    const QString mac = SysFile(name, "address");
    link.mac = link.type == 1 && IsMac(mac) ? mac : QString();
    const ToolRun shown = RunTool(FindTool(QStringLiteral("ip")),
                                  {QStringLiteral("-j"), QStringLiteral("-d"), QStringLiteral("link"),
                                   QStringLiteral("show"), QStringLiteral("dev"), name});
    const QJsonArray links = QJsonDocument::fromJson(shown.output.toUtf8()).array();
    if (!links.isEmpty()) {
        link.kind = links.first()
                        .toObject()
                        .value(QLatin1String("linkinfo"))
                        .toObject()
                        .value(QLatin1String("info_kind"))
                        .toString();
    }
    return link;
}

std::map<net::Ipv4, QString> NeighbourMacs(const QString& arpTable, const QString& interface) {
    std::map<net::Ipv4, QString> macs;
    for (const QString& line : arpTable.split(QLatin1Char('\n'))) {
        // IP address, HW type, Flags, HW address, Mask, Device
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        const std::optional<net::Ipv4> address =
            fields.size() < 6 ? std::nullopt : net::ParseDottedQuad(fields[0].toStdString());
        if (!address || fields[5] != interface) {
            continue;
        }
        const int flags = Number(fields[2], 0);
        const QString mac = fields[3].toLower();
        if ((flags & 0x2) != 0 && IsMac(mac)) {  // ATF_COM: resolved
            macs[*address] = mac;
        }
    }
    return macs;
}

std::map<net::Ipv4, QString> NeighbourMacs(const QString& interface) {
    QFile table(QStringLiteral("/proc/net/arp"));
    return table.open(QIODevice::ReadOnly) ? NeighbourMacs(QString::fromUtf8(table.readAll()), interface)
                                           : std::map<net::Ipv4, QString>{};
}

}  // namespace corvane::cli::firewall
