/*
 * Pins the exact bytes BuildRequest makes for the two commands: 05, the 17 token digits, 01, the
 * command's letters, then 02 03 04.
 */
#include <gtest/gtest.h>

#include "support/HexBytes.h"
#include "protocol/ControlBytes.h"
#include "protocol/Request.h"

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

}  // namespace
}  // namespace corvane::protocol
