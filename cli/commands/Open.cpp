// corvane-cli open: a device's management page, or its shared folders, handed to the desktop under the
// window's rules.

#include <cstdio>

#include "cli/DeviceLookup.h"
#include "cli/ExitStatus.h"
#include "cli/Search.h"
#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"
#include "net/DeviceText.h"
#include "net/QueryTimes.h"
#include "net/ShareAddress.h"
#include "net/ShareOpener.h"
#include "net/UdpEndpoint.h"
#include "net/WebAddress.h"

namespace corvane::cli {
namespace {

const QString ShareOption = QStringLiteral("share");
const QString PrintOption = QStringLiteral("print");

// DEVICE, and with --share the FOLDER that may follow it.
struct OpenArguments {
    QString device;
    std::optional<QString> folder;
};

OpenArguments Arguments(const QCommandLineParser& parser) {
    const QStringList arguments = parser.positionalArguments();
    const bool share = parser.isSet(ShareOption);
    if (arguments.isEmpty()) {
        throw UsageError("name a DEVICE: its address or its name");
    }
    if (arguments.size() > (share ? 2 : 1)) {
        throw UsageError(share ? "one DEVICE and one FOLDER at most"
                               : "one DEVICE only, not " + std::to_string(arguments.size()) +
                                     " (a FOLDER goes with --share)");
    }
    return {DeviceTyped(arguments.front()),
            arguments.size() == 2 ? std::optional(arguments[1]) : std::nullopt};
}

// The folder FOLDER names (NamesDeviceText); as SMB matches share names, in any case where no folder has
// it in the case typed. None, with the device's folders on standard error, when the device has no such one.
const model::TUsbInfo* NamedFolder(const model::TDeviceInfo& device, const QString& typed) {
    for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const model::TUsbInfo& folder : device.Folders) {
            if (NamesDeviceText(typed, folder.Folder, sensitivity)) {
                return &folder;
            }
        }
    }
    QString folders;
    for (const model::TUsbInfo& folder : device.Folders) {
        folders += QStringLiteral("\n  ") + ShownDeviceText(folder.Folder);
    }
    Write(stderr,
          device.Folders.empty()
              ? QStringLiteral("corvane-cli: %1 shares no folder.\n").arg(ShownDeviceText(device.Address))
              : QStringLiteral("corvane-cli: %1 has no folder \"%2\"; its folders:%3\n")
                    .arg(ShownDeviceText(device.Address), Escaped(typed), folders));
    return nullptr;
}

int OpenShare(const model::TDeviceInfo& device, const std::optional<QString>& folderName, bool print) {
    const model::TUsbInfo* folder = nullptr;
    if (folderName) {
        folder = NamedFolder(device, *folderName);
        if (folder == nullptr) {
            return NothingAnswered;
        }
    }
    const std::optional<QString> address = net::ShareAddress(device, folder);
    if (!address) {
        Write(stderr,
              QStringLiteral("corvane-cli: no share address: the LAN IP \"%1\" and the address %2 are "
                             "not IPv4 addresses\n")
                  .arg(ShownDeviceText(device.LanIP), ShownDeviceText(device.Address)));
        return NothingAnswered;
    }
    if (print) {
        Write(stdout, *address + QLatin1Char('\n'));
        return Done;
    }
    const net::ShareOpening opening = net::OpenShareAndWait(*address);
    if (!opening.opened) {
        Write(stderr,
              QStringLiteral("corvane-cli: nothing could open %1; type it into the file manager.\n  %2\n")
                  .arg(*address, opening.tries.join(QStringLiteral("\n  "))));
        return NetworkError;
    }
    Write(stdout, QStringLiteral("Opening %1 with %2\n").arg(*address, opening.opener));
    return Done;
}

int OpenPage(const model::TDeviceInfo& device, bool print) {
    if (device.AccessUrl.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: access IP address not found\n"));
        return NothingAnswered;
    }
    const std::optional<QString> page = net::WebAddress(net::FromDevice(device.AccessUrl));
    if (!page) {
        Write(stderr, QStringLiteral("corvane-cli: access address is not a web address: %1\n")
                          .arg(ShownDeviceText(device.AccessUrl)));
        return NothingAnswered;
    }
    if (print) {
        Write(stdout, Escaped(*page) + QLatin1Char('\n'));
        return Done;
    }
    // The opener gets the address as its only argument; no shell is involved. What it did is told: a
    // page that it could not hand to a browser is not reported as opened.
    const net::ShareOpening opening = net::OpenWithXdgOpenAndWait(*page);
    if (!opening.opened) {
        Write(stderr, QStringLiteral("corvane-cli: the desktop's opener did not open %1: %2\n")
                          .arg(Escaped(*page), opening.tries.join(QStringLiteral("; "))));
        return NetworkError;
    }
    Write(stdout, QStringLiteral("Opening %1 with %2\n").arg(Escaped(*page), opening.opener));
    return Done;
}

}  // namespace

void DeclareOpen(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Asks DEVICE for its management page and opens it with the desktop's opener (xdg-open); only http "
        "and https addresses with a host are opened. With --share, opens the device's shared folders in "
        "the file manager instead: FOLDER's share (smb://LAN-IP/FOLDER), or without FOLDER the list of "
        "its shares (smb://LAN-IP/). The device must offer SMB."));
    parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("An address or a device name."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("With --share: one of the device's folders."),
                                 QStringLiteral("[FOLDER]"));
    parser.addOption({ShareOption, QStringLiteral("Open the shared folders, through the file manager service "
                                                  "on the session bus, else gio open, else xdg-open.")});
    parser.addOption({PrintOption, QStringLiteral("Print the address instead of opening it.")});
    DeclareTargets(parser);
}

int RunOpen(const QCommandLineParser& parser) {
    const OpenArguments arguments = Arguments(parser);
    const std::vector<net::SearchTarget> targets = TargetsOption(parser);
    const bool share = parser.isSet(ShareOption);
    const bool print = parser.isSet(PrintOption);
    net::UdpEndpoint endpoint;
    const std::optional<model::TDeviceInfo> details =
        AskDetails(endpoint, arguments.device, DefaultSearchTime, net::DetailGiveUpTime, targets);
    if (!details) {
        return NothingAnswered;
    }
    return share ? OpenShare(*details, arguments.folder, print) : OpenPage(*details, print);
}

}  // namespace corvane::cli
