#include <gtest/gtest.h>

#include "model/DeviceTable.h"

namespace corvane::model {
namespace {

TEST(DeviceTable, ANewEntryIsReachedAtItsAddressAndKnowsNothingElse) {
    DeviceTable devices;
    const TDeviceInfo& entry = devices.Append("Store1", "192.168.1.20");
    EXPECT_EQ(entry.Name, "Store1");
    EXPECT_EQ(entry.Address, "192.168.1.20");
    EXPECT_EQ(entry.LanIP, "192.168.1.20");
    EXPECT_FALSE(entry.DetailsKnown);
    EXPECT_TRUE(devices.IsKnownAddress("192.168.1.20"));
    // Byte for byte: no trimming, no case folding, no prefix match.
    EXPECT_FALSE(devices.IsKnownAddress("192.168.1.20 "));
    EXPECT_FALSE(devices.IsKnownAddress("192.168.1.2"));
    EXPECT_FALSE(devices.IsKnownAddress(""));
}

TEST(DeviceTable, TheKnownAddressTestFollowsLanIpAndKeepsTheAddressListed) {
    DeviceTable devices;
    devices.Append("A", "10.0.0.1");
    devices.Append("B", "10.0.0.2");
    devices.SetLan(1, "10.0.0.1", "mac");  // B now shares A's LAN IP

    devices.SetLan(0, "10.9.9.9", "mac");
    EXPECT_TRUE(devices.IsKnownAddress("10.0.0.1")) << "B still holds it";
    EXPECT_TRUE(devices.IsKnownAddress("10.9.9.9"));
    EXPECT_TRUE(devices.IsKnownAddress("10.0.0.2")) << "B's Address, although no LanIP holds it any more";
    EXPECT_FALSE(devices.IsKnownAddress("10.0.0.3"));

    devices.SetLan(1, "", "");
    EXPECT_TRUE(devices.IsKnownAddress("10.0.0.1")) << "A's Address";
    EXPECT_TRUE(devices.IsKnownAddress(""));
    EXPECT_EQ(devices.At(1)->Address, "10.0.0.2");
}

TEST(DeviceTable, DetailSettersTouchOnlyTheirEntry) {
    DeviceTable devices;
    devices.Append("A", "10.0.0.1");
    devices.Append("B", "10.0.0.2");
    devices.SetAccess(1, "http://b/");
    devices.SetWan(1, "1.2.3.4", "wm");
    // AppendFolder hands back the new folder to be filled in, and FolderAt(1, 0) must reach that
    // same folder.
    devices.AppendFolder(1).Folder = "Public";
    devices.FolderAt(1, 0).Space = "9 GB";

    const TDeviceInfo& b = *devices.At(1);
    EXPECT_TRUE(b.DetailsKnown);
    EXPECT_EQ(b.AccessUrl, "http://b/");
    EXPECT_EQ(b.WanIP, "1.2.3.4");
    EXPECT_EQ(b.WanMac, "wm");
    ASSERT_EQ(b.Folders.size(), 1u);
    EXPECT_EQ(b.Folders[0].Folder, "Public");
    EXPECT_EQ(b.Folders[0].Space, "9 GB");
    const TDeviceInfo& a = *devices.At(0);
    EXPECT_FALSE(a.DetailsKnown);
    EXPECT_TRUE(a.AccessUrl.empty() && a.WanIP.empty() && a.Folders.empty());
}

TEST(DeviceTable, OnlyValidIndexesReachAnEntry) {
    DeviceTable devices;
    devices.Append("A", "10.0.0.1");
    EXPECT_NE(devices.At(0), nullptr);
    EXPECT_EQ(devices.At(-1), nullptr);
    EXPECT_EQ(devices.At(1), nullptr);
    // At answers a bad index with null, whereas the setters throw.
    EXPECT_THROW(devices.SetAccess(-1, "x"), std::out_of_range);
    EXPECT_THROW(devices.SetLan(1, "x", "y"), std::out_of_range);
    // The refused SetLan must not have recorded its address before it threw.
    EXPECT_FALSE(devices.IsKnownAddress("x"));
}

TEST(DeviceTable, ClearForgetsEveryEntryAndAddress) {
    DeviceTable devices;
    devices.Append("A", "10.0.0.1");
    devices.SetLan(0, "10.0.0.9", "m");
    devices.Clear();
    EXPECT_TRUE(devices.Empty());
    EXPECT_EQ(devices.Count(), 0u);
    EXPECT_FALSE(devices.IsKnownAddress("10.0.0.9"));
    EXPECT_EQ(devices.At(0), nullptr);

    // The table is usable again after Clear, with no leftover of the earlier entry at the same
    // address.
    devices.Append("A", "10.0.0.1");
    EXPECT_EQ(devices.Count(), 1u);
    EXPECT_TRUE(devices.IsKnownAddress("10.0.0.1"));
}

}  // namespace
}  // namespace corvane::model
