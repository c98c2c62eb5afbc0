#include <gtest/gtest.h>

#include "protocol/ControlBytes.h"
#include "protocol/Request.h"
#include "support/HexBytes.h"

namespace corvane::protocol {
namespace {

using testing::HexBytes;

constexpr const char* Token = "20110322095905042";

TEST(Request, ScanIsTwentySixBytes) {
    const std::string expected =
        HexBytes("05 32 30 31 31 30 33 32 32 30 39 35 39 30 35 30 34 32 01 53 43 41 4E 02 03 04");
    EXPECT_EQ(BuildRequest(Token, CommandScan), expected);
    // 1 + 17 + 1 + 4 + 3 = 26; this guards the hex literal itself against a lost pair.
    EXPECT_EQ(expected.size(), 26u);
}

TEST(Request, GetIsTwentyFiveBytes) {
    const std::string expected =
        HexBytes("05 32 30 31 31 30 33 32 32 30 39 35 39 30 35 30 34 32 01 47 45 54 02 03 04");
    EXPECT_EQ(BuildRequest(Token, CommandGet), expected);
    EXPECT_EQ(expected.size(), 25u);
}

// Another finder's request is told by its command; a datagram that only starts like one is malformed.
TEST(Request, LookedAtAsARequest) {
    const std::string scan = BuildRequest(Token, CommandScan);
    EXPECT_EQ(LookAsRequest(scan).command, std::optional<std::string_view>("SCAN"));
    EXPECT_TRUE(LookAsRequest(scan).isRequest);
    EXPECT_FALSE(LookAsRequest("\x06" + std::string(Token)).isRequest);
    EXPECT_FALSE(LookAsRequest("").isRequest);
    for (const std::string& malformed : {std::string("\x05"), "\x05" + std::string(Token) + "\x01SCAN",
                                         "\x05" + std::string(Token) + "\x02\x01"}) {
        EXPECT_TRUE(LookAsRequest(malformed).isRequest);
        EXPECT_FALSE(LookAsRequest(malformed).command.has_value());
    }
}

}  // namespace
}  // namespace corvane::protocol
