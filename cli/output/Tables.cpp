#include "cli/output/Tables.h"

#include <QDateTime>

#include <net/if.h>

#include "net/ShareAddress.h"

namespace corvane::cli {
namespace {

constexpr int EventWidth = 7;
constexpr int TimeWidth = 19;  // yyyy-MM-dd HH:mm:ss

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
    std::vector<QStringList> rows;
    const auto row = [&rows](const char* label, const std::string& text) {
        rows.push_back({QString::fromLatin1(label), ShownOrDash(text)});
    };
    row("Name", device.Name);
    row("Address", device.Address);
    if (!device.Heard.SenderIP.empty()) {
        // A box may answer in another's name: who really sent the answer stands beside what it claims.
        rows.push_back(
            {QStringLiteral("Answered from"),
             ShownOrDash(device.Heard.SenderIP) + (device.Heard.SenderIP != device.Address
                                                       ? QStringLiteral(" (not the address it names)")
                                                       : QString())});
    }
    row("LAN IP", device.LanIP);
    row("LAN MAC", device.LanMac);
    row("WAN IP", device.WanIP);
    row("WAN MAC", device.WanMac);
    row("Web page", device.AccessUrl);
    if (device.Folders.empty()) {
        // The window's disk notice: a device that shares no folder has a disk that was never set up.
        rows.push_back({QStringLiteral("Folders"), QStringLiteral("none: HDD is not initialized")});
    }
    QString text = AlignedColumns(rows);
    if (!device.Folders.empty()) {
        std::vector<QStringList> folders = {{QStringLiteral("FOLDER"), QStringLiteral("TOTAL"),
                                             QStringLiteral("FREE"), QStringLiteral("SHARE")}};
        for (const model::TUsbInfo& folder : device.Folders) {
            folders.push_back({ShownOrDash(folder.Folder), ShownOrDash(folder.Space),
                               ShownOrDash(folder.FreeSpace),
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
        // A device beyond a router is told by the target that reached it; a box that answered in
        // another's name, by who really sent the answer.
        const bool elsewhere = !device.sender.empty() && device.sender != device.address;
        rows.push_back(
            {QDateTime::fromSecsSinceEpoch(device.lastSeen).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             ShownOrDash(device.address) +
                 (elsewhere ? QStringLiteral(" (answered from %1)").arg(ShownOrDash(device.sender))
                            : QString()),
             ShownOrDash(device.target.empty() ? device.interfaceName : device.target),
             ShownOrDash(device.mac), ShownOrDash(device.name)});
    }
    const QString table = AlignedColumns(rows);
    const qsizetype headingEnd = table.indexOf(QLatin1Char('\n'));
    return painter.Paint(table.left(headingEnd), Tone::Heading) + table.mid(headingEnd);
}

}  // namespace corvane::cli
