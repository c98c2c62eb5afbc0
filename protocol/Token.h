#pragma once

#include <string>

namespace corvane::protocol {

// One reading of the local clock.
struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // 0..999
};

// The 17 digits YYYYMMDDhhmmssmmm that tie a reply to its request.
std::string MakeToken(const LocalTime& time);

// Reads the local clock once and makes a token from that reading. Within one process no token equals one
// of the latest issued: a second request in the same millisecond gets the next millisecond's token, so an
// answer to one request is never taken for an answer to the other.
std::string MakeToken();

// The token one millisecond after token, with the carries of the calendar (2024-12-31 23:59:59.999 is
// followed by 2025-01-01 00:00:00.000). A token that is not a date and time of 17 digits is counted up
// as a number instead, keeping its 17 digits ("99999999999999999" wraps to zeros).
std::string TokenAfter(const std::string& token);

// fresh, or the first token after it that equals none of the tokens to avoid: a new token never equals
// the one it replaces nor the other token still waiting for answers.
std::string TokenUnlike(std::string fresh, const std::string& avoid, const std::string& alsoAvoid);

}  // namespace corvane::protocol
