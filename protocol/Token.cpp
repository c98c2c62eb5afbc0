#include "protocol/Token.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>

#include "protocol/ControlBytes.h"

namespace corvane::protocol {

namespace {

// More requests than a front end makes in one millisecond.
constexpr std::size_t TokensRemembered = 16;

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

// The token's digits from..from+width as a number; none where a byte is not a digit.
std::optional<int> Field(const std::string& token, std::size_t from, std::size_t width) {
    int value = 0;
    for (std::size_t at = from; at < from + width; ++at) {
        if (token[at] < '0' || token[at] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (token[at] - '0');
    }
    return value;
}

// The date and time a token was made at, when it is one.
std::optional<LocalTime> TimeOf(const std::string& token) {
    if (token.size() != TokenLength) {
        return std::nullopt;
    }
    const auto year = Field(token, 0, 4);
    const auto month = Field(token, 4, 2);
    const auto day = Field(token, 6, 2);
    const auto hour = Field(token, 8, 2);
    const auto minute = Field(token, 10, 2);
    const auto second = Field(token, 12, 2);
    const auto millisecond = Field(token, 14, 3);
    if (!year || !month || !day || !hour || !minute || !second || !millisecond) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return LocalTime{*year, *month, *day, *hour, *minute, *second, *millisecond};
}

// The 17 digits counted up by one, as an odometer does.
std::string CountedUp(std::string token) {
    token.resize(TokenLength, '0');
    for (std::size_t at = token.size(); at-- > 0;) {
        if (token[at] >= '0' && token[at] < '9') {
            ++token[at];
            return token;
        }
        token[at] = '0';
    }
    return token;
}

}  // namespace

std::string TokenAfter(const std::string& token) {
    const std::optional<LocalTime> time = TimeOf(token);
    if (!time || time->year == 9999) {
        return CountedUp(token);
    }
    using namespace std::chrono;
    // The fields are a local time, taken here as a plain calendar reckoning: no zone is involved.
    const sys_days date = year_month_day{year(time->year), month(static_cast<unsigned>(time->month)),
                                         day(static_cast<unsigned>(time->day))};
    const sys_time<milliseconds> later = date + hours(time->hour) + minutes(time->minute) +
                                         seconds(time->second) + milliseconds(time->millisecond + 1);
    const sys_days laterDate = floor<days>(later);
    const year_month_day laterDay{laterDate};
    const hh_mm_ss<milliseconds> clock{later - laterDate};
    return MakeToken(
        {static_cast<int>(laterDay.year()), static_cast<int>(static_cast<unsigned>(laterDay.month())),
         static_cast<int>(static_cast<unsigned>(laterDay.day())), static_cast<int>(clock.hours().count()),
         static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
         static_cast<int>(clock.subseconds().count())});
}

std::string TokenUnlike(std::string fresh, const std::string& avoid, const std::string& alsoAvoid) {
    while (fresh == avoid || fresh == alsoAvoid) {
        fresh = TokenAfter(fresh);
    }
    return fresh;
}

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
    std::string token = MakeToken(time);

    // The latest tokens of this process, so that none is issued twice in one millisecond. Only equal ones
    // are moved on: after the clock or the zone was set back, tokens are the local time again at once.
    static std::mutex guard;
    static std::deque<std::string> latest;
    const std::lock_guard lock(guard);
    while (std::find(latest.begin(), latest.end(), token) != latest.end()) {
        token = TokenAfter(token);
    }
    latest.push_back(token);
    if (latest.size() > TokensRemembered) {
        latest.pop_front();
    }
    return token;
}

}  // namespace corvane::protocol
