// Reading /proc/net/udp for the sockets on a port, and naming their holders.
#include <gtest/gtest.h>

#include "net/PortHolder.h"

namespace corvane::net {
namespace {

constexpr const char* Table =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref "
    "pointer drops\n"
    "  100: 00000000:1A0A 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4242 2 "
    "0000000000000000 0\n"
    "  101: 0101420A:1A0A 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 4343 2 "
    "0000000000000000 0\n"
    "  102: 0100007F:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000   101        0 999 2 "
    "0000000000000000 0\n"
    "  103: garbage\n";

TEST(PortHolderTest, SocketsOnThePortWithTheirAddressOwnerAndInode) {
    const std::vector<PortSocket> sockets = SocketsOnPort(Table, 6666);
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(sockets[0].localAddress, "0.0.0.0");
    EXPECT_EQ(sockets[0].uid, 0u);
    EXPECT_EQ(sockets[0].inode, 4242u);
    EXPECT_EQ(sockets[1].localAddress, "10.66.1.1");
    EXPECT_EQ(sockets[1].uid, 1000u);
    EXPECT_EQ(sockets[1].inode, 4343u);
    EXPECT_TRUE(SocketsOnPort(Table, 6667).empty());
    EXPECT_TRUE(SocketsOnPort("", 6666).empty());
}

// A dual-stack socket on [::] holds the IPv4 port as well.
TEST(PortHolderTest, SocketsOfTheIpv6Table) {
    constexpr const char* Table6 =
        "  sl  local_address                         remote_address                        st tx_queue "
        "rx_queue "
        "tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
        " 1100: 00000000000000000000000000000000:1A0A 00000000000000000000000000000000:0000 07 "
        "00000000:00000000 00:00000000 00000000   107        0 5151 2 0000000000000000 0\n"
        " 1101: 0000000000000000FFFF00000101420A:1A0A 00000000000000000000000000000000:0000 07 "
        "00000000:00000000 00:00000000 00000000     0        0 5252 2 0000000000000000 0\n";
    const std::vector<PortSocket> sockets = SocketsOnPort(Table6, 6666);
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(sockets[0].localAddress, "[::]");
    EXPECT_EQ(sockets[0].uid, 107u);
    EXPECT_EQ(sockets[0].inode, 5151u);
    EXPECT_EQ(sockets[1].localAddress, "[::ffff:10.66.1.1]");
}

// A process names itself: what it chose cannot steer a terminal or reorder a box's line.
TEST(PortHolderTest, HoldersAreNamedWithTheirNamesEscaped) {
    PortReport report;
    report.free = false;
    report.holders = {{1234, "corvane"}, {99, "evil\x1b[2J\xe2\x80\xae"}};
    EXPECT_EQ(HolderNames(report).toStdString(), "corvane (pid 1234), evil\\x1b[2J\\u202e (pid 99)");
}

}  // namespace
}  // namespace corvane::net
