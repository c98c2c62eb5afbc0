#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Token.h"

namespace corvane::protocol {
namespace {

TEST(Token, WritesEveryFieldWithLeadingZeros) {
    EXPECT_EQ(MakeToken({2011, 3, 22, 9, 59, 5, 42}), "20110322095905042");
    EXPECT_EQ(MakeToken({2011, 3, 22, 9, 59, 5, 7}), "20110322095905007");
    EXPECT_EQ(MakeToken({2011, 3, 22, 9, 59, 5, 0}), "20110322095905000");
    EXPECT_EQ(MakeToken({2024, 12, 31, 23, 59, 59, 999}), "20241231235959999");
    EXPECT_EQ(MakeToken({999, 1, 1, 0, 0, 0, 0}), "09990101000000000");
}

TEST(Token, KeepsSeventeenDigitsForFieldsNoClockGives) {
    EXPECT_EQ(MakeToken({12011, 3, 22, 9, 59, 5, 1042}).size(), 17u);
    EXPECT_EQ(MakeToken({-1, -1, 0, 0, 0, 0, -5}).size(), 17u);
}

// The local date and time to the second, written by the C library rather than by the token code.
std::string LocalSecondsNow() {
    // The same clock as the token's: time() may read a coarser one that lags by a tick.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

TEST(Token, FromTheClockIsTheLocalTimeInSeventeenDigits) {
    const std::string before = LocalSecondsNow();
    const std::string token = MakeToken();
    const std::string after = LocalSecondsNow();

    ASSERT_EQ(token.size(), 17u);
    EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_LE(before, token.substr(0, 14));
    EXPECT_GE(after, token.substr(0, 14));
}

// The time zone of this process, set for as long as it lives.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) {
            was_ = was;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (was_) {
            setenv("TZ", was_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    std::optional<std::string> was_;
};

std::string UtcHourNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[8];
    std::strftime(text, sizeof text, "%H", &utc);
    return text;
}

// Far from UTC the local hour is never the UTC hour, so a token written in UTC would show.
TEST(Token, IsLocalTimeInAZoneFarFromUtc) {
    for (const char* zone : {"<+14>-14", "<-12>+12", "<+0545>-5:45"}) {
        SCOPED_TRACE(zone);
        const TimeZone local(zone);
        const std::string before = LocalSecondsNow();
        const std::string token = MakeToken();
        const std::string after = LocalSecondsNow();

        EXPECT_LE(before, token.substr(0, 14));
        EXPECT_GE(after, token.substr(0, 14));
        if (before.substr(8, 2) == after.substr(8, 2)) {  // no hour turned over meanwhile
            EXPECT_NE(token.substr(8, 2), UtcHourNow());
        }
    }
}

struct TokenAfterCase {
    const char* name;
    std::string token;
    std::string after;
};

// One millisecond on, with every carry of the calendar; what is no date counts up as a number.
TEST(Token, AfterIsOneMillisecondLater) {
    const TokenAfterCase cases[] = {
        {"a plain millisecond", "20110322095905042", "20110322095905043"},
        {"the last millisecond of a second", "20110322095905999", "20110322095906000"},
        {"the last second of an hour", "20110322095959999", "20110322100000000"},
        {"the last millisecond of a day", "20110322235959999", "20110323000000000"},
        {"the end of February in a common year", "20110228235959999", "20110301000000000"},
        {"the end of February in a leap year", "20240228235959999", "20240229000000000"},
        {"the leap day itself", "20240229235959999", "20240301000000000"},
        {"the end of a year", "20241231235959999", "20250101000000000"},
        {"no date: a thirteenth month", "20111322095905999", "20111322095906000"},
        {"no date: counted up with its carries", "00000000000000099", "00000000000000100"},
        {"no date: all nines wrap to zeros", "99999999999999999", "00000000000000000"},
        {"too short: filled to 17 digits first", "123", "12300000000000001"},
    };
    for (const TokenAfterCase& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(TokenAfter(item.token), item.after);
    }
}

TEST(Token, UnlikeMovesOnPastBothTokensToAvoid) {
    EXPECT_EQ(TokenUnlike("20110322095905042", "20110322095905001", "20110322095905002"),
              "20110322095905042");
    EXPECT_EQ(TokenUnlike("20110322095905042", "20110322095905042", ""), "20110322095905043");
    // The token one on is the other live one: both are passed.
    EXPECT_EQ(TokenUnlike("20110322095905042", "20110322095905042", "20110322095905043"),
              "20110322095905044");
    EXPECT_EQ(TokenUnlike("20110322095905042", "20110322095905043", "20110322095905042"),
              "20110322095905044");
}

// Requests made one right after the other, far more of them than a millisecond holds at this pace:
// every token is new, and every one is 17 digits.
TEST(Token, FromTheClockNeverRepeatsWithinOneMillisecond) {
    std::vector<std::string> tokens;
    for (int made = 0; made < 12; ++made) {
        tokens.push_back(MakeToken());
    }
    for (const std::string& token : tokens) {
        EXPECT_EQ(token.size(), 17u);
        EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }));
    }
    std::vector<std::string> sorted = tokens;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a token was issued twice";
}

}  // namespace
}  // namespace corvane::protocol
