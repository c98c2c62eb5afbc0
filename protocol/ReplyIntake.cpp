#include "protocol/ReplyIntake.h"

#include <algorithm>

#include "protocol/ControlBytes.h"
#include "protocol/TextRoutines.h"

namespace corvane::protocol {

namespace {

bool IsPrintable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126;
}

// A printable byte shows as itself and one space; any other as "_" and two spaces, so the columns of
// the code line stay readable beside the hex line.
std::string CodeLine(std::string_view datagram) {
    std::string line = "Code:";
    line.reserve(line.size() + datagram.size() * 3);
    for (const char c : datagram) {
        if (IsPrintable(c)) {
            line += c;
            line += ' ';
        } else {
            line += "_  ";
        }
    }
    return line;
}

std::vector<std::string> TraceLines(std::string_view datagram, std::string_view bindingIp,
                                    std::uint32_t bindingPort) {
    std::string binding(bindingIp);
    binding += ':';
    binding += std::to_string(bindingPort);
    return {"=======New Record=======", std::move(binding), CodeLine(datagram),
            "Hex:" + HexTranscript(datagram)};
}

}  // namespace

// The checks work on the bytes themselves rather than on the hex transcript: the transcript route
// gives the same verdict for every datagram (the tests hold the two side by side), and this one costs
// no allocation beyond the trace, which matters when the network floods the handler.
IntakeCheck CheckDatagram(std::string_view datagram, std::string_view bindingIp, std::uint32_t bindingPort,
                          std::string_view scanToken, std::string_view detailToken) {
    IntakeCheck check;
    if (datagram.empty()) {
        return check;
    }
    check.trace = TraceLines(datagram, bindingIp, bindingPort);

    if (datagram.front() != ACK) {
        check.verdict = DatagramVerdict::NotAck;
        return check;
    }
    // The echo is whatever follows the ACK, up to 17 bytes: a short datagram echoes fewer, and so can
    // only ever equal an empty token.
    const std::string_view echo = datagram.substr(1, TokenLength);
    if (!std::all_of(echo.begin(), echo.end(), IsPrintable)) {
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
