#pragma once

#include <string>
#include <vector>

#include "protocol/ControlBytes.h"
#include "support/ExampleMessages.h"

namespace corvane::testing {

// A detail answer: the page address http://LAN-IP/, LAN and WAN, and one folder per name, each giving
// its free space before its total.
inline std::string Details(const std::string& lanIp, const std::vector<std::string>& folders) {
    std::string part = Record("ACCESS", "http://" + lanIp + "/");
    part += protocol::ETX;
    part += Record("LAN", SubFields({{"IP", lanIp}, {"MAC", "00:11:22:33:44:55"}}));
    part += protocol::ETX;
    part += Record("WAN", SubFields({{"IP", "10.0.0.7"}, {"MAC", "00:11:22:33:44:56"}}));
    for (const std::string& folder : folders) {
        part += protocol::ETX;
        part += Record("HDDSPACE", SubFields({{"FOLDER", folder}, {"FREE", "1 GB"}, {"SPACE", "2 GB"}}));
    }
    return part + protocol::ETX + EndElement;
}

}  // namespace corvane::testing
