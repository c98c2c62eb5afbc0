// corvane-cli open: a device's management page, handed to the desktop's opener under the window's rule.
#include <QProcess>

#include <cstdio>

#include "cli/Command.h"
#include "cli/Devices.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "net/DeviceText.h"
#include "net/QueryTimes.h"
#include "net/UdpEndpoint.h"
#include "net/WebAddress.h"

namespace corvane::cli {

void DeclareOpen(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Asks DEVICE for its management page and opens it with the desktop's opener "
                       "(xdg-open). Only http and https addresses with a host are opened."));
    parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("An address or a device name."));
}

// Asks the device for its details, checks the address it gives and starts the opener. Each failure
// returns before the next step, so nothing is opened unless the address passed the check.
int RunOpen(const QCommandLineParser& parser) {
    const QString device = DeviceArgument(parser);
    net::UdpEndpoint endpoint;
    const std::optional<model::TDeviceInfo> details =
        AskDetails(endpoint, device, DefaultSearchTime, net::DetailGiveUpTime);
    if (!details) {
        return NothingAnswered;
    }
    // The device did answer, but without an address there is no page to open, so the exit status
    // is the same as for no answer.
    if (details->AccessUrl.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: access IP address not found\n"));
        return NothingAnswered;
    }
    // The address comes from the device, so it is decoded and checked before it is handed on; an
    // empty result means it was refused.
    const std::optional<QString> page = net::WebAddress(net::FromDevice(details->AccessUrl));
    if (!page) {
        Write(stderr, QStringLiteral("corvane-cli: access address is not a web address: %1\n")
                          .arg(ShownDeviceText(details->AccessUrl)));
        return NothingAnswered;
    }
    // The opener gets the address as its only argument; no shell is involved.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {*page})) {
        Write(stderr, QStringLiteral("corvane-cli: cannot start xdg-open, the desktop's opener.\n"));
        // ExitStatus counts an opener that does not start under this value.
        return NetworkError;
    }
    // startDetached does not wait, so this reports that the opener was started, not that the page
    // was shown.
    Write(stdout, QStringLiteral("Opening %1\n").arg(Escaped(*page)));
    return Done;
}

}  // namespace corvane::cli
