#include "net/NeighbourTable.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "protocol/WakePacket.h"

namespace corvane::net {

std::vector<Neighbour> ParseNeighbourTable(const std::string& text) {
    constexpr unsigned Complete = 0x2;  // ATF_COM: the MAC is known
    std::vector<Neighbour> table;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, flags, mac, mask, device;
        if (!(fields >> address >> type >> flags >> mac >> mask >> device)) {
            continue;
        }
        unsigned long flagBits = 0;
        try {
            flagBits = std::stoul(flags, nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        const std::optional<protocol::MacAddress> parsed = protocol::ParseMacAddress(mac);
        if ((flagBits & Complete) != 0 && parsed) {
            table.push_back({address, protocol::MacText(*parsed), device});
        }
    }
    return table;
}

std::vector<Neighbour> ReadNeighbourTable() {
    std::ifstream file("/proc/net/arp");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseNeighbourTable(text.str());
}

std::optional<std::string> OwnMac(const std::vector<Neighbour>& table, const std::string& address,
                                  const std::string& device) {
    const auto entry = std::find_if(table.begin(), table.end(), [&](const Neighbour& neighbour) {
        return neighbour.address == address && neighbour.device == device;
    });
    if (entry == table.end()) {
        return std::nullopt;
    }
    const bool shared = std::any_of(table.begin(), table.end(), [&](const Neighbour& neighbour) {
        return neighbour.mac == entry->mac && neighbour.address != address;
    });
    if (shared) {
        return std::nullopt;
    }
    return entry->mac;
}

}  // namespace corvane::net
