#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace corvane::protocol
