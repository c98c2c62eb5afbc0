#include "cli/DeviceLookup.h"

#include <cstdio>
#include <vector>

#include "cli/AddressAnswer.h"
#include "cli/DeviceMemory.h"
#include "cli/Interfaces.h"
#include "cli/RememberedTargets.h"
#include "cli/Search.h"
#include "cli/UndeliveredGet.h"
#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"
#include "net/DeviceText.h"
#include "net/HostAddress.h"

namespace corvane::cli {
namespace {

// The devices of a search whose name typed names (NamesDeviceText).
std::vector<model::TDeviceInfo> Named(const model::DeviceTable& devices, const QString& typed,
                                      Qt::CaseSensitivity sensitivity) {
    std::vector<model::TDeviceInfo> named;
    for (const model::TDeviceInfo& entry : devices.Entries()) {
        if (NamesDeviceText(typed, entry.Name, sensitivity)) {
            named.push_back(entry);
        }
    }
    return named;
}

// The device at address, named and tied to the link its answer came in on, as the window finds it: a
// search by broadcast out of every link and sent to the address too, whose answer from that address
// ends it. A device on a second link of one subnet, behind a bridge's route or a VPN's rule, is heard
// on its own link, where the routing table would send a search to its address alone elsewhere; the GET
// then goes out of that link.
model::TDeviceInfo AnswerFrom(net::Endpoint& endpoint, const std::string& address,
                              std::chrono::milliseconds searchTime) {
    Search search(endpoint, {}, WarnOfSendFailure);
    AddressAnswer answer(address);
    search.OnClaim([&](const Claim& claim, const model::THeardFrom& heard) {
        if (answer.Offer(claim, heard)) {
            search.StopListening();
        }
    });
    search.Start(net::ReadTargets({address}), true);
    search.Listen(searchTime);
    endpoint.SetReadHandler({});
    model::TDeviceInfo found;
    found.Address = found.LanIP = address;
    found.Name = answer.Name();
    found.Heard = answer.Heard();
    return found;
}

}  // namespace

bool NamesDeviceText(const QString& typed, const std::string& deviceText, Qt::CaseSensitivity sensitivity) {
    return (sensitivity == Qt::CaseSensitive && deviceText == typed.toLocal8Bit().toStdString()) ||
           net::FromDevice(deviceText).compare(typed, sensitivity) == 0 ||
           ShownDeviceText(deviceText).compare(typed, sensitivity) == 0;
}

std::optional<model::TDeviceInfo> FindDevice(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime,
                                             const std::vector<net::SearchTarget>& targets) {
    const std::string typed = device.toLocal8Bit().toStdString();
    if (const std::optional<net::Ipv4> address = net::ParseDottedQuad(typed)) {
        if (!targets.empty()) {
            throw UsageError("--to goes with a device name: a device named by its address is asked there");
        }
        // Its name comes only with its answer to a search, which ties it to its link too.
        model::TDeviceInfo byAddress = AnswerFrom(endpoint, net::DottedText(*address), searchTime);
        byAddress.Address = byAddress.LanIP = net::DottedText(*address);
        return byAddress;
    }
    Search search(endpoint, {}, WarnOfSendFailure);
    // Where scan would find it: a device beyond a router that scan lists by this name is found here too.
    const SearchGoal goal = SearchGoalOf(targets, DeviceMemory());
    search.Start(goal.targets, goal.broadcast);
    search.Listen(searchTime);
    endpoint.SetReadHandler({});
    std::vector<model::TDeviceInfo> named = Named(search.Devices(), device, Qt::CaseSensitive);
    const bool inAnotherCase = named.empty();
    if (inAnotherCase) {
        named = Named(search.Devices(), device, Qt::CaseInsensitive);
    }
    if (named.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: no device named \"%1\" answered.\n").arg(Escaped(device)));
        return std::nullopt;
    }
    if (named.size() > 1) {
        QString list;
        for (const model::TDeviceInfo& entry : named) {
            list += QStringLiteral("\n  ") + ShownDeviceText(entry.Address);
            if (inAnotherCase) {
                list += QStringLiteral("  ") + ShownDeviceText(entry.Name);
            }
        }
        throw UsageError(
            QStringLiteral("%1 devices are named \"%2\"%3; name one by its address:%4")
                .arg(named.size())
                .arg(Escaped(device), inAnotherCase ? QStringLiteral(" in another case") : QString(), list)
                .toStdString());
    }
    return named.front();
}

std::optional<model::TDeviceInfo> AskDetails(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime,
                                             std::chrono::milliseconds giveUp,
                                             const std::vector<net::SearchTarget>& typed) {
    const std::optional<model::TDeviceInfo> found = FindDevice(endpoint, device, searchTime, typed);
    if (!found) {
        return std::nullopt;
    }
    DetailQuery query(endpoint, *found);
    if (!query.Run(giveUp)) {
        const auto seconds = [](std::chrono::milliseconds wait) {
            return static_cast<double>(wait.count()) / 1000.0;
        };
        // An address that answered no search was waited for through the search and then the GET.
        if (found->Heard.SenderIP.empty()) {
            Write(stderr,
                  QStringLiteral("corvane-cli: %1 did not answer within %2 s (a search of %3 s, then a "
                                 "GET of %4 s).\n")
                      .arg(ShownDeviceText(found->Address))
                      .arg(seconds(searchTime + giveUp))
                      .arg(seconds(searchTime))
                      .arg(seconds(giveUp)));
        } else {
            Write(stderr, QStringLiteral("corvane-cli: %1 did not answer within %2 s.\n")
                              .arg(ShownDeviceText(found->Address))
                              .arg(seconds(giveUp)));
        }
        if (query.Undelivered()) {
            Write(stderr, QStringLiteral("corvane-cli: %1.\n")
                              .arg(UndeliveredGet(*query.Undelivered(), net::GetLocalIPv4Interfaces())));
        }
        if (query.OversizedAnswer() > 0) {
            Write(stderr,
                  QStringLiteral("corvane-cli: an answer of %1 bytes came from %2 and was dropped: a reply "
                                 "may be 8192 bytes at most.\n")
                      .arg(query.OversizedAnswer())
                      .arg(ShownDeviceText(found->Address)));
        }
        // The GET went out of the link the device answered on; the routing table would have sent it
        // elsewhere, which is worth knowing when the network is set up so.
        const QString mismatch = RoutingMismatch(*found, net::GetLocalIPv4Interfaces());
        if (!mismatch.isEmpty()) {
            Write(stderr, QStringLiteral("corvane-cli: the GET went out of %1; %2.\n")
                              .arg(ArrivalOf(*found, {}).interfaceName, mismatch));
        }
        return std::nullopt;
    }
    return query.Device();
}

}  // namespace corvane::cli
