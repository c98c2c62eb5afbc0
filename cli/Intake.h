#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/Endpoint.h"
#include "protocol/ReplyIntake.h"

namespace corvane::cli {

// Why a datagram was not taken as an answer, in words a user can act on.
std::string RefusalReason(protocol::DatagramVerdict verdict);

// What arrived while one request was out: every datagram and its verdict, for doctor's report.
struct IntakeTally {
    struct Refused {
        protocol::DatagramVerdict verdict;
        std::string echo;  // the bytes after the first byte, up to 17 of them
    };
    std::size_t datagrams = 0;
    std::size_t answers = 0;
    std::vector<Refused> refused;

    // Checks a datagram against token, counts it, and returns the record part when it is an answer.
    // The token stands for both of the window's tokens: a command line has one request out at a time.
    bool Take(const std::string& datagram, const net::Binding& binding, const std::string& token,
              std::string& recordPart);
};

}  // namespace corvane::cli
