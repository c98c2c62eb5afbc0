// The kernel's neighbour table, and which of its MACs are a device's own.
#include <gtest/gtest.h>

#include "net/NeighbourTable.h"

namespace corvane::net {
namespace {

// As /proc/net/arp has it: a complete entry, a permanent one, one still being resolved, and a router
// that answers for two addresses (proxy ARP).
const std::string Table =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "10.66.1.20       0x1         0x2         00:11:22:33:44:55     *        cv1\n"
    "10.66.1.30       0x1         0x6         00:11:22:33:44:66     *        cv1\n"
    "10.66.1.40       0x1         0x0         00:00:00:00:00:00     *        cv1\n"
    "10.66.2.2        0x1         0x2         02:00:00:00:00:01     *        cv2\n"
    "10.66.2.50       0x1         0x2         02:00:00:00:00:01     *        cv2\n"
    "garbage\n";

TEST(NeighbourTableTest, OnlyCompleteEntriesAreRead) {
    const std::vector<Neighbour> table = ParseNeighbourTable(Table);
    ASSERT_EQ(table.size(), 4U);
    EXPECT_EQ(table[0].address, "10.66.1.20");
    EXPECT_EQ(table[0].mac, "00:11:22:33:44:55");
    EXPECT_EQ(table[0].device, "cv1");
    EXPECT_EQ(table[1].address, "10.66.1.30");
}

TEST(NeighbourTableTest, AMacIsTheDevicesOwnOnlyOnItsInterfaceAndWhenNoOtherAddressShowsIt) {
    const std::vector<Neighbour> table = ParseNeighbourTable(Table);
    EXPECT_EQ(OwnMac(table, "10.66.1.20", "cv1"), "00:11:22:33:44:55");
    EXPECT_EQ(OwnMac(table, "10.66.1.20", "cv2"), std::nullopt);
    EXPECT_EQ(OwnMac(table, "10.66.1.40", "cv1"), std::nullopt);  // not resolved yet
    EXPECT_EQ(OwnMac(table, "10.66.2.50", "cv2"), std::nullopt);  // the router's MAC
}

}  // namespace
}  // namespace corvane::net
