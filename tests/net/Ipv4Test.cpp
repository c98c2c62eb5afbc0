// The address type: its number, its octets on the wire as the C library lays them out, and its order.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <set>
#include <unordered_set>

#include "net/HostAddress.h"
#include "net/Ipv4.h"

namespace corvane::net {
namespace {

// The wire form is s_addr's, byte for byte, both ways, for addresses whose octets all differ.
TEST(Ipv4, NetworkFormIsTheCLibrarysBothWays) {
    for (const char* text : {"10.66.1.5", "192.168.1.254", "1.2.3.4", "255.0.128.7", "0.0.0.1"}) {
        in_addr raw{};
        ASSERT_EQ(inet_pton(AF_INET, text, &raw), 1) << text;
        const Ipv4 address = Ipv4::FromNetwork(raw.s_addr);
        EXPECT_EQ(address.Number(), ntohl(raw.s_addr)) << text;
        EXPECT_EQ(address.Network(), raw.s_addr) << text;
    }
    EXPECT_EQ(Ipv4::FromOctets(10, 66, 1, 5), Ipv4(0x0A420105));
    EXPECT_EQ(Ipv4::Loopback().Network(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(Ipv4::LimitedBroadcast().Network(), htonl(INADDR_BROADCAST));
    EXPECT_TRUE(Ipv4::Any().IsAny());
    EXPECT_FALSE(Ipv4(1).IsAny());
}

// Ordered as the numbers are, the first octet highest: 9.255.255.255 before 10.0.0.0, whatever the
// bytes of the wire form would say.
TEST(Ipv4, OrderAndStepsFollowTheNumber) {
    const Ipv4 low = Ipv4::FromOctets(9, 255, 255, 255), high = Ipv4::FromOctets(10, 0, 0, 0);
    EXPECT_LT(low, high);
    EXPECT_EQ(low + 1, high);
    EXPECT_EQ(high - 1, low);
    EXPECT_EQ(high - low, 1U);
    EXPECT_EQ((std::set<Ipv4>{high, low}).begin()->Number(), low.Number());
    const std::unordered_set<Ipv4> seen{low, high, low};
    EXPECT_EQ(seen.size(), 2U);
}

TEST(Ipv4, AFailureNamesTheAddressDotted) {
    EXPECT_EQ(::testing::PrintToString(Ipv4::FromOctets(10, 66, 1, 5)), "10.66.1.5");
}

}  // namespace
}  // namespace corvane::net
