#pragma once

#include <string>
#include <vector>

#include "Fixture.h"

namespace devsim {

// The reply to a SCAN: ACK, the echo, the DEVICE record, the IP record, EOT.
std::string ScanReply(const Device& device, const std::string& token);

// The reply to a GET: ACK, the echo, ACCESS, LAN, WAN, one HDDSPACE per folder, EOT. A record whose
// data the fixture leaves out is not sent.
std::string DetailReply(const Device& device, const std::string& token);

// Every datagram the device sends for one request: its reply, spoiled as the fixture asks, once per copy.
std::vector<std::string> RepliesTo(const Device& device, bool scan, const std::string& token);

}  // namespace devsim
