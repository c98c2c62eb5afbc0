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

// Reads the local clock once and makes a token from that reading.
std::string MakeToken();

}  // namespace corvane::protocol
