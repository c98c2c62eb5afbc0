#include "protocol/Token.h"

#include <chrono>
#include <ctime>

#include "protocol/ControlBytes.h"

namespace corvane::protocol {

namespace {

// Writes the lowest `width` decimal digits of value with leading zeros, so a token keeps its 17 digits
// even for a field the clock could never produce.
void AppendDigits(std::string& out, int value, int width) {
    unsigned remaining = value < 0 ? 0u : static_cast<unsigned>(value);
    const std::size_t start = out.size();
    out.append(static_cast<std::size_t>(width), '0');
    for (std::size_t i = out.size(); i > start && remaining > 0; remaining /= 10) {
        out[--i] = static_cast<char>('0' + remaining % 10);
    }
}

}  // namespace

std::string MakeToken(const LocalTime& time) {
    std::string token;
    token.reserve(TokenLength);
    AppendDigits(token, time.year, 4);
    AppendDigits(token, time.month, 2);
    AppendDigits(token, time.day, 2);
    AppendDigits(token, time.hour, 2);
    AppendDigits(token, time.minute, 2);
    AppendDigits(token, time.second, 2);
    AppendDigits(token, time.millisecond, 3);
    return token;
}

std::string MakeToken() {
    using namespace std::chrono;
    // One reading: the calendar fields and the milliseconds must come from the same instant, or a token
    // taken across a second boundary would run a second behind or ahead.
    const auto now = system_clock::now();
    const auto wholeSeconds = floor<seconds>(now);
    const std::time_t secondsSinceEpoch = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    localtime_r(&secondsSinceEpoch, &local);

    LocalTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    time.millisecond = static_cast<int>(duration_cast<milliseconds>(now - wholeSeconds).count());
    return MakeToken(time);
}

}  // namespace corvane::protocol
