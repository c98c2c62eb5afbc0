#include "cli/doctor/Searches.h"

#include <set>

#include "cli/DeviceMemory.h"
#include "cli/Interfaces.h"
#include "cli/RememberedTargets.h"
#include "cli/Search.h"
#include "cli/TargetRules.h"
#include "cli/doctor/AskersEndpoint.h"
#include "cli/output/Terminal.h"
#include "net/HostAddress.h"
#include "net/SocketError.h"

namespace corvane::cli::doctor {

Searches SearchAll(const std::vector<net::Ipv4Interface>& interfaces, std::chrono::milliseconds wait,
                   firewall::SocketOwner owner) {
    Searches searches;
    std::vector<std::string> addresses;
    for (const net::Ipv4Interface& entry : interfaces) {
        if (entry.carriesBroadcast) {
            searches.interfaces.push_back({QString::fromStdString(entry.name),
                                           entry.address,
                                           entry.subnet.address,
                                           entry.subnet.prefix,
                                           {},
                                           0,
                                           {}});
            addresses.push_back(entry.address);
        }
    }
    if (addresses.empty()) {
        return searches;
    }
    try {
        AskersEndpoint endpoint(owner);
        Search search(endpoint, [addresses] { return addresses; });
        search.Start({}, [&](const model::TDeviceInfo& device) {
            const QString name = ArrivalOf(device, interfaces).interfaceName;
            for (InterfaceSearch& each : searches.interfaces) {
                if (each.name == name) {
                    each.heard.push_back(net::ParseDottedQuad(device.Address).value_or(net::Ipv4()));
                    ++each.devices;
                }
            }
        });
        search.Listen(wait);
        endpoint.SetReadHandler({});
        searches.devices = search.Devices().Count();
        searches.tally = search.Tally();
        searches.heard = search.Devices().Entries();
        searches.claims = search.TheClaims().All();
        for (const net::SendFailure& failure : search.SendFailures()) {
            for (InterfaceSearch& each : searches.interfaces) {
                if (each.localAddress == failure.source) {
                    each.failure = ErrorLine(failure.error);
                }
            }
        }
    } catch (const net::SocketError& error) {
        for (InterfaceSearch& each : searches.interfaces) {
            each.failure = ErrorLine(error.what());
        }
    }
    return searches;
}

TargetSearch SearchTo(const std::vector<net::SearchTarget>& targets, std::chrono::milliseconds wait,
                      firewall::SocketOwner owner, std::vector<TargetReply>& replies,
                      std::size_t& elsewhere) {
    TargetSearch result;
    try {
        AskersEndpoint endpoint(owner);
        Search search(endpoint, {});
        search.Start(targets, false);
        search.Listen(wait);
        endpoint.SetReadHandler({});
        result.devices = search.Devices().Count();
        result.tally = search.Tally();
        result.heard = search.Devices().Entries();
        // Targets may overlap: an address that answered counts in each target holding it, and once here.
        std::set<net::Ipv4> fromTargets;
        const std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
        for (const net::SearchTarget& target : targets) {
            TargetReply reply{QString::fromStdString(target.typed), target.range, target.addresses.size(), 0,
                              QString::fromStdString(RangeInsteadOfBroadcast(target, up).value_or(""))};
            for (const net::Ipv4 address : target.addresses) {
                if (search.Session().Answered(address)) {
                    ++reply.answered;
                    fromTargets.insert(address);
                }
            }
            replies.push_back(reply);
        }
        elsewhere = result.devices > fromTargets.size() ? result.devices - fromTargets.size() : 0;
    } catch (const net::SocketError& error) {
        result.failure = ErrorLine(error.what());
    }
    return result;
}

void RememberHeard(const std::vector<model::TDeviceInfo>& broadcast,
                   const std::vector<model::TDeviceInfo>& targeted,
                   const std::vector<net::SearchTarget>& targets, const std::vector<net::Ipv4Interface>& up) {
    DeviceMemory memory;
    for (const model::TDeviceInfo& device : broadcast) {
        memory.Heard(device, up);
    }
    for (const model::TDeviceInfo& device : targeted) {
        memory.Heard(device, up, TargetFor(device.Address, targets, up));
    }
    memory.Save();
}

}  // namespace corvane::cli::doctor
