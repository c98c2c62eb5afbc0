#include "net/WakeSender.h"

#include <optional>

#include "net/SocketError.h"
#include "protocol/ControlBytes.h"

namespace corvane::net {

std::vector<WakeFailure> SendWakeUp(Endpoint& endpoint, const protocol::MacAddress& mac,
                                    const std::vector<WakeRoute>& routes) {
    if (!endpoint.Active()) {
        endpoint.DropBindings();  // the listener on every interface at port 6666
        endpoint.Activate();
    }
    const std::string packet = protocol::MagicPacket(mac);
    std::vector<WakeFailure> failures;
    std::optional<SocketError> first;
    std::size_t sends = 0;
    for (const WakeRoute& route : routes) {
        for (const std::string& destination : route.destinations) {
            ++sends;
            try {
                if (route.source.empty()) {
                    endpoint.Send(packet, destination, protocol::WakePort);
                } else {
                    endpoint.SendFromAddress(route.source, packet, destination, protocol::WakePort, 0);
                }
            } catch (const SocketError& error) {
                if (!first) {
                    first = error;
                }
                failures.push_back({destination, error.what()});
            }
        }
    }
    if (first && failures.size() == sends) {
        throw *first;
    }
    return failures;
}

}  // namespace corvane::net
