#include "protocol/ReplyIntake.h"

#include <algorithm>

#include "protocol/ControlBytes.h"
#include "protocol/TextRoutines.h"

namespace corvane::protocol {

// The checks work on the bytes themselves rather than on the hex transcript: the transcript route
// gives the same verdict for every datagram (the tests hold the two side by side), and this one costs
// no allocation beyond the trace, which matters when the network floods the handler. The trace keeps
// the datagram's bytes and renders its lines only if someone reads them.
IntakeCheck CheckDatagram(std::string_view datagram, std::string_view bindingIp, std::uint32_t bindingPort,
                          std::string_view scanToken, std::string_view detailToken) {
    IntakeCheck check;
    if (datagram.empty()) {
        return check;
    }
    check.trace = std::make_unique<DatagramTrace>(datagram, bindingIp, bindingPort);

    if (datagram.front() != ACK) {
        check.verdict = DatagramVerdict::NotAck;
        return check;
    }
    // The echo is whatever follows the ACK, up to 17 bytes: a short datagram echoes fewer, and so can
    // only ever equal an empty token.
    const std::string_view echo = datagram.substr(1, TokenLength);
    if (!std::all_of(echo.begin(), echo.end(), IsPrintableByte)) {
        check.verdict = DatagramVerdict::UnprintableEcho;
        return check;
    }
    check.matchesScan = echo == scanToken;
    check.matchesDetail = echo == detailToken;
    if (!check.matchesScan && !check.matchesDetail) {
        check.verdict = DatagramVerdict::NoMatch;
        return check;
    }
    check.verdict = DatagramVerdict::Accepted;
    check.recordPart = datagram.substr(1 + echo.size());
    return check;
}

}  // namespace corvane::protocol
