#include "cli/output/Tables.h"

#include <QDateTime>

#include <net/if.h>

#include "net/ShareAddress.h"

namespace corvane::cli {
namespace {

constexpr int EventWidth = 7;
constexpr int TimeWidth = 19;  // yyyy-MM-dd HH:mm:ss

// A remembered text, "-" where none is known.
QString Shown(const std::string& text) {
    return text.empty() ? QStringLiteral("-") : ShownDeviceText(text);
}

}  // namespace

QString DeviceRow(const QString& address, const QString& interfaceName, const QString& name) {
    constexpr int AddressWidth = 15;
    constexpr int InterfaceWidth = IF_NAMESIZE - 1;
    return Padded(address, AddressWidth) + "  " + Padded(interfaceName, InterfaceWidth) + "  " + name;
}

QString WatchRow(const QString& time, const QString& kind, const QString& address,
                 const QString& interfaceName, const QString& name) {
    return Padded(time, TimeWidth) + "  " + Padded(kind, EventWidth) + "  " +
           DeviceRow(address, interfaceName, name);
}

QString DetailsText(const model::TDeviceInfo& device, const Painter& painter) {
    const auto row = [](const char* label, const std::string& text) {
        return QStringList{QString::fromLatin1(label), ShownDeviceText(text)};
    };
    std::vector<QStringList> rows;
    if (!device.Name.empty()) {
        rows.push_back(row("Name", device.Name));
    }
    rows.push_back(row("Address", device.Address));
    rows.push_back(row("LAN IP", device.LanIP));
    rows.push_back(row("LAN MAC", device.LanMac));
    rows.push_back(row("WAN IP", device.WanIP));
    rows.push_back(row("WAN MAC", device.WanMac));
    rows.push_back(row("Web page", device.AccessUrl));
    if (device.Folders.empty()) {
        // The window's disk notice: a device that shares no folder has a disk that was never set up.
        rows.push_back({QStringLiteral("Folders"), QStringLiteral("none: HDD is not initialized")});
    }
    QString text = AlignedColumns(rows);
    if (!device.Folders.empty()) {
        std::vector<QStringList> folders = {{QStringLiteral("FOLDER"), QStringLiteral("TOTAL"),
                                             QStringLiteral("FREE"), QStringLiteral("SHARE")}};
        for (const model::TUsbInfo& folder : device.Folders) {
            folders.push_back({ShownDeviceText(folder.Folder), ShownDeviceText(folder.Space),
                               ShownDeviceText(folder.FreeSpace),
                               net::ShareAddress(device, &folder).value_or(QStringLiteral("-"))});
        }
        const QString table = AlignedColumns(folders);
        const qsizetype headingEnd = table.indexOf(QLatin1Char('\n'));
        text +=
            QLatin1Char('\n') + painter.Paint(table.left(headingEnd), Tone::Heading) + table.mid(headingEnd);
    }
    return text;
}

QString KnownTable(const std::vector<memory::KnownDevice>& devices, const Painter& painter) {
    std::vector<QStringList> rows = {{QStringLiteral("LAST SEEN"), QStringLiteral("ADDRESS"),
                                      QStringLiteral("INTERFACE"), QStringLiteral("MAC"),
                                      QStringLiteral("NAME")}};
    for (const memory::KnownDevice& device : devices) {
        // A device beyond a router is told by the target that reached it.
        rows.push_back(
            {QDateTime::fromSecsSinceEpoch(device.lastSeen).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             Shown(device.address), Shown(device.target.empty() ? device.interfaceName : device.target),
             Shown(device.mac), Shown(device.name)});
    }
    const QString table = AlignedColumns(rows);
    const qsizetype headingEnd = table.indexOf(QLatin1Char('\n'));
    return painter.Paint(table.left(headingEnd), Tone::Heading) + table.mid(headingEnd);
}

}  // namespace corvane::cli
