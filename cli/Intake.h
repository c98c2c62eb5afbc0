#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/Endpoint.h"
#include "protocol/ReplyIntake.h"

namespace corvane::cli {

// Why a datagram was not taken as an answer, in words a user can act on.
std::string RefusalReason(protocol::DatagramVerdict verdict);

// What arrived while one request was out, for doctor's report: counts of every kind, and the first few
// refused datagrams themselves, so that a flood during a long wait costs no memory.
struct IntakeTally {
    struct Refused {
        protocol::DatagramVerdict verdict;
        std::string echo;  // the bytes after the first byte, up to 17 of them
        net::Sender sender;
        std::string request;  // the command of another finder's request (SCAN, GET); empty for others
    };
    static constexpr std::size_t RefusedKept = 10;

    std::size_t datagrams = 0;
    std::size_t answers = 0;
    std::size_t refused = 0;
    std::size_t refusedAsOtherSearch = 0;  // echoes of an older search or of another finder's
    std::vector<Refused> firstRefused;     // at most RefusedKept

    // Checks a datagram against token, counts it, and returns the record part when it is an answer.
    // The token stands for both of the window's tokens: a command line has one request out at a time.
    // The search's own request, which comes back to the listener as a broadcast does, is not counted.
    bool Take(const std::string& datagram, const net::Binding& binding, const net::Sender& sender,
              const std::string& token, std::string& recordPart);
};

}  // namespace corvane::cli
