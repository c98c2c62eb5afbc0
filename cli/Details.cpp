// corvane-cli details: a device's addresses and shared folders, from the answer to a GET request.
#include <cstdio>

#include "cli/Command.h"
#include "cli/DeviceMemory.h"
#include "cli/Devices.h"
#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/Terminal.h"
#include "net/QueryTimes.h"
#include "net/ShareAddress.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli {
namespace {

void PrintDetails(const model::TDeviceInfo& device) {
    const Painter painter(stdout);
    std::vector<QStringList> rows;
    const auto row = [&rows](const char* label, const std::string& text) {
        rows.push_back({QString::fromLatin1(label), ShownOrDash(text)});
    };
    row("Name", device.Name);
    row("Address", device.Address);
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
    Write(stdout, text);
}

}  // namespace

void DeclareDetails(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Asks DEVICE for its details and prints its LAN and WAN IP and MAC addresses, its "
        "management page and its shared folders with their total and free space and their share "
        "addresses (smb://LAN-IP/FOLDER). DEVICE is an IPv4 address, named by its answer to a search sent "
        "to it, or a device's name (in another case when one device alone has it so), which a search of 3 "
        "seconds finds first."));
    parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("An address or a device name."));
    DeclareWait(parser, QStringLiteral("Wait SECONDS for the answer (default 8.2, as the window does); with "
                                       "a name, also search for SECONDS."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the details as a JSON document.")});
}

QString DeviceArgument(const QCommandLineParser& parser) {
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        throw UsageError(arguments.isEmpty() ? "name a DEVICE: its address or its name"
                                             : "one DEVICE only, not " + std::to_string(arguments.size()));
    }
    return DeviceTyped(arguments.front());
}

int RunDetails(const QCommandLineParser& parser) {
    const QString device = DeviceArgument(parser);
    const std::chrono::milliseconds giveUp = WaitTime(parser, net::DetailGiveUpTime);
    const std::chrono::milliseconds search = WaitTime(parser, DefaultSearchTime);
    net::UdpEndpoint endpoint;
    const std::optional<model::TDeviceInfo> details = AskDetails(endpoint, device, search, giveUp);
    if (!details) {
        return NothingAnswered;
    }
    RememberDetails(*details);
    if (parser.isSet(QStringLiteral("json"))) {
        Write(stdout, DetailsJson(*details).Indented() + QLatin1Char('\n'));
    } else {
        PrintDetails(*details);
    }
    return Done;
}

}  // namespace corvane::cli
