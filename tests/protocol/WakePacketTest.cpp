// The Wake-on-LAN magic packet and the MAC addresses it is made from.
#include <gtest/gtest.h>

#include "cli/CaseName.h"
#include "protocol/WakePacket.h"

namespace corvane::protocol {
namespace {

struct MacCase {
    const char* what;
    const char* text;
    const char* written;  // nullptr: refused
};

class MacAddressTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacAddressTest, IsReadInEitherFormAndWrittenInOne) {
    const std::optional<MacAddress> mac = ParseMacAddress(GetParam().text);
    if (GetParam().written == nullptr) {
        EXPECT_FALSE(mac.has_value());
    } else {
        ASSERT_TRUE(mac.has_value());
        EXPECT_EQ(MacText(*mac), GetParam().written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacAddressTest,
    ::testing::Values(MacCase{"colons", "00:11:22:aa:bb:cc", "00:11:22:aa:bb:cc"},
                      MacCase{"hyphens and capitals", "00-11-22-AA-BB-CC", "00:11:22:aa:bb:cc"},
                      MacCase{"mixed separators are refused", "00:11-22:aa:bb:cc", nullptr},
                      MacCase{"five pairs are refused", "00:11:22:aa:bb", nullptr},
                      MacCase{"a trailing separator is refused", "00:11:22:aa:bb:cc:", nullptr},
                      MacCase{"a digit that is not hex is refused", "00:11:22:aa:bb:cg", nullptr},
                      MacCase{"no separators are refused", "001122aabbcc", nullptr},
                      MacCase{"all zeros name no device", "00:00:00:00:00:00", nullptr},
                      MacCase{"the broadcast address names no device", "ff:ff:ff:ff:ff:ff", nullptr},
                      MacCase{"a name is no MAC", "Storage-1", nullptr}),
    testing::CaseName());

TEST(MagicPacketTest, IsSixFfBytesThenTheMacSixteenTimes) {
    const MacAddress mac = *ParseMacAddress("00:11:22:aa:bb:cc");
    const std::string packet = MagicPacket(mac);
    ASSERT_EQ(packet.size(), 102U);
    EXPECT_EQ(packet.substr(0, 6), std::string(6, '\xFF'));
    for (std::size_t copy = 0; copy < 16; ++copy) {
        EXPECT_EQ(packet.substr(6 + copy * 6, 6), std::string("\x00\x11\x22\xaa\xbb\xcc", 6)) << copy;
    }
}

}  // namespace
}  // namespace corvane::protocol
