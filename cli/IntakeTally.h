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

    // Counts a datagram as the search's intake checked it. The search's own request (scanToken), which
    // comes back to the listener as a broadcast does, is not counted.
    void Count(const std::string& datagram, const net::Sender& sender, const protocol::IntakeCheck& check,
               const std::string& scanToken);
};

}  // namespace corvane::cli
