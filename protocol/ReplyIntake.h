#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/DatagramTrace.h"

namespace corvane::protocol {

enum class DatagramVerdict {
    Empty,            // no bytes: dropped without a trace
    NotAck,           // first byte is not ACK
    UnprintableEcho,  // a byte of the 17-byte echo lies outside 32..126
    NoMatch,          // the echo equals neither current token
    Accepted,         // a reply to the current SCAN or GET request
};

struct IntakeCheck {
    DatagramVerdict verdict = DatagramVerdict::Empty;
    // The four trace lines of every non-empty datagram; none for an empty one.
    std::unique_ptr<DatagramTrace> trace;
    // The bytes after the ACK and the echo; set only when accepted.
    std::string recordPart;
    bool matchesScan = false;    // the echo equals the scan token
    bool matchesDetail = false;  // the echo equals the detail token
};

// The checks of the read handler that need no window. bindingIp and bindingPort name the receiving
// socket as bound (0.0.0.0:6666 for the listener), not the sender.
IntakeCheck CheckDatagram(std::string_view datagram, std::string_view bindingIp, std::uint32_t bindingPort,
                          std::string_view scanToken, std::string_view detailToken);

}  // namespace corvane::protocol
