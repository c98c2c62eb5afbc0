// corvane-cli details: a device's addresses and shared folders, from the answer to a GET request.
#include <cstdio>

#include "cli/DeviceLookup.h"
#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/Search.h"
#include "cli/commands/Command.h"
#include "cli/output/Json.h"
#include "cli/output/Tables.h"
#include "cli/output/Terminal.h"
#include "net/QueryTimes.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli {

void DeclareDetails(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Asks DEVICE for its details and prints its LAN and WAN IP and MAC addresses, its "
        "management page and its shared folders with their total and free space and their share "
        "addresses (smb://LAN-IP/FOLDER). DEVICE is an IPv4 address, found as the window finds it (a search "
        "by "
        "broadcast out of every interface, sent to that address too, whose answer from that address names "
        "the device), or a device's name (in another case when one device alone has it so), which a search "
        "of 3 "
        "seconds finds first, where scan would search: the targets of --to, else the broadcast and the "
        "remembered devices beyond a router."));
    parser.addPositionalArgument(QStringLiteral("DEVICE"), QStringLiteral("An address or a device name."));
    DeclareWait(parser, QStringLiteral("Wait SECONDS for the answer (default 8.2, as the window does); with "
                                       "a name, also search for SECONDS."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the details as a JSON document.")});
    DeclareTargets(parser);
}

int RunDetails(const QCommandLineParser& parser) {
    const QString device = DeviceArgument(parser);
    const std::chrono::milliseconds giveUp = WaitTime(parser, net::DetailGiveUpTime);
    const std::chrono::milliseconds search = WaitTime(parser, DefaultSearchTime);
    const std::vector<net::SearchTarget> targets = TargetsOption(parser);
    net::UdpEndpoint endpoint;
    const std::optional<model::TDeviceInfo> details = AskDetails(endpoint, device, search, giveUp, targets);
    if (!details) {
        return NothingAnswered;
    }
    RememberDetails(*details);
    if (parser.isSet(QStringLiteral("json"))) {
        Write(stdout, DetailsJson(*details).Indented() + QLatin1Char('\n'));
    } else {
        Write(stdout, DetailsText(*details, Painter(stdout)));
    }
    return Done;
}

}  // namespace corvane::cli
