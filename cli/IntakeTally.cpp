#include "cli/IntakeTally.h"

#include <utility>

#include "protocol/ControlBytes.h"
#include "protocol/Request.h"

namespace corvane::cli {

std::string RefusalReason(protocol::DatagramVerdict verdict) {
    switch (verdict) {
        case protocol::DatagramVerdict::Empty:
            return "empty datagram";
        case protocol::DatagramVerdict::NotAck:
            return "not an answer (does not start with ACK)";
        case protocol::DatagramVerdict::UnprintableEcho:
            return "unprintable echo";
        case protocol::DatagramVerdict::NoMatch:
            return "echo of an older search or of another finder's search";
        case protocol::DatagramVerdict::Accepted:
            break;
    }
    return "answer";
}

void IntakeTally::Count(const std::string& datagram, const net::Sender& sender,
                        const protocol::IntakeCheck& check, const std::string& scanToken) {
    if (!scanToken.empty() && datagram.starts_with(protocol::ENQ + scanToken)) {
        return;
    }
    ++datagrams;
    if (check.verdict != protocol::DatagramVerdict::Accepted) {
        ++refused;
        refusedAsOtherSearch += check.verdict == protocol::DatagramVerdict::NoMatch ? 1 : 0;
        if (firstRefused.size() < RefusedKept) {
            firstRefused.push_back(
                {check.verdict, datagram.substr(datagram.empty() ? 0 : 1, 17), sender, {}});
            if (const protocol::RequestLook look = protocol::LookAsRequest(datagram); look.isRequest) {
                // Long enough to tell a command, short enough for one line of doctor's report.
                firstRefused.back().request =
                    look.command ? std::string(look.command->substr(0, 16)) : std::string("malformed");
            }
        }
        return;
    }
    ++answers;
}

}  // namespace corvane::cli
