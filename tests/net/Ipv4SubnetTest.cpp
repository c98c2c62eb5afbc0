#include <gtest/gtest.h>

#include "net/Ipv4Subnet.h"

namespace {

using corvane::net::Ipv4;
using corvane::net::Ipv4Subnet;

struct SubnetCase {
    const char* what;
    Ipv4Subnet subnet;
    Ipv4 network, broadcast, firstHost;
    std::uint64_t hosts;
};

// 10.66.1.5 under several prefixes.
const SubnetCase kCases[] = {
    {"a /24 holds 254 hosts from .1",
     {Ipv4(0x0A420105), 24},
     Ipv4(0x0A420100),
     Ipv4(0x0A4201FF),
     Ipv4(0x0A420101),
     254},
    {"a /20, the widest sweep, holds 4094",
     {Ipv4(0x0A420105), 20},
     Ipv4(0x0A420000),
     Ipv4(0x0A420FFF),
     Ipv4(0x0A420001),
     4094},
    {"a /31 has no network or broadcast address",
     {Ipv4(0x0A420105), 31},
     Ipv4(0x0A420104),
     Ipv4(0x0A420105),
     Ipv4(0x0A420104),
     2},
    {"a /32 is the one host",
     {Ipv4(0x0A420105), 32},
     Ipv4(0x0A420105),
     Ipv4(0x0A420105),
     Ipv4(0x0A420105),
     1},
    {"a /0 is every address", {Ipv4(0x0A420105), 0}, Ipv4(0), Ipv4(0xFFFFFFFF), Ipv4(1), 0xFFFFFFFEu},
};

TEST(Ipv4Subnet, ArithmeticOverPrefixes) {
    for (const SubnetCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.subnet.Network(), c.network);
        EXPECT_EQ(c.subnet.Broadcast(), c.broadcast);
        EXPECT_EQ(c.subnet.FirstHost(), c.firstHost);
        EXPECT_EQ(c.subnet.HostCount(), c.hosts);
        EXPECT_TRUE(c.subnet.Contains(c.broadcast));
    }
    EXPECT_FALSE((Ipv4Subnet{Ipv4(0x0A420105), 24}.Contains(Ipv4(0x0A420201))));
}

}  // namespace
