#include "net/LocalAddresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

#include "net/HostAddress.h"

namespace corvane::net {

// The interface table rather than a lookup of the host name: on Linux that name resolves to a loopback
// alias, and a scan from it would never reach the LAN.
std::vector<std::string> GetLocalIPv4List() {
    ifaddrs* table = nullptr;
    if (getifaddrs(&table) != 0) {
        return {};
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(table, &freeifaddrs);
    std::vector<std::string> addresses;
    for (const ifaddrs* entry = table; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        addresses.push_back(DottedText(address.sin_addr.s_addr));
    }
    return addresses;
}

}  // namespace corvane::net
