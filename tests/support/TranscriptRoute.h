#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "protocol/ReplyIntake.h"
#include "protocol/TextRoutines.h"

namespace corvane::testing {

// The read handler's checks as they are defined: on the datagram's hex transcript, through the text
// routines. CheckDatagram works on the bytes instead and must agree with this for every datagram.
struct TranscriptVerdict {
    protocol::DatagramVerdict verdict = protocol::DatagramVerdict::Empty;
    std::string recordPart;
    bool matchesScan = false;
    bool matchesDetail = false;
};

// Characters `index` (counting from 1) onwards, at most count of them; empty past the end.
inline std::string CopyFrom(const std::string& text, std::size_t index, std::size_t count) {
    return index > text.size() ? std::string() : text.substr(index - 1, count);
}

inline TranscriptVerdict CheckByTranscript(std::string_view datagram, std::string_view scanToken,
                                           std::string_view detailToken) {
    using protocol::DatagramVerdict;
    TranscriptVerdict result;
    if (datagram.empty()) {
        return result;
    }
    const std::string transcript = protocol::HexTranscript(datagram);
    if (CopyFrom(transcript, 1, 2) != "06") {
        result.verdict = DatagramVerdict::NotAck;
        return result;
    }
    const std::string tokenRun = CopyFrom(transcript, 4, 51);
    if (!protocol::IsPrintableHexRun(tokenRun)) {
        result.verdict = DatagramVerdict::UnprintableEcho;
        return result;
    }
    const std::string recordPart = protocol::HexRunToText(CopyFrom(transcript, 55, transcript.size()));
    std::string digits = tokenRun;
    digits.erase(std::remove(digits.begin(), digits.end(), '|'), digits.end());
    const std::string tokenText = protocol::HexToText(digits);
    result.matchesScan = tokenText == scanToken;
    result.matchesDetail = tokenText == detailToken;
    if (!result.matchesScan && !result.matchesDetail) {
        result.verdict = DatagramVerdict::NoMatch;
        return result;
    }
    result.verdict = DatagramVerdict::Accepted;
    result.recordPart = recordPart;
    return result;
}

}  // namespace corvane::testing
