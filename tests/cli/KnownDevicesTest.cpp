// What corvane-cli remembers: one entry a device, keyed by its MAC where known, kept within its bound,
// and written to a text that any name a device sends survives.
#include <gtest/gtest.h>

#include "CaseName.h"
#include "cli/memory/KnownDevices.h"
#include "cli/memory/KnownText.h"

namespace corvane::cli::memory {
namespace {

KnownDevice Heard(const std::string& mac, const std::string& address, const std::string& name,
                  std::int64_t time = 100) {
    return {mac, address, "cv1", "", name, time, time};
}

const std::string MacA = "00:11:22:33:44:55";
const std::string MacB = "00:11:22:33:44:66";

struct MergeCase {
    const char* what;
    std::vector<KnownDevice> before;
    KnownDevice heard;
    Recognition::Kind kind;
    std::string movedFrom;
    std::vector<KnownDevice> after;
};

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, ADeviceHeardIsNewSeenOrMoved) {
    KnownDevices devices(GetParam().before);
    const Recognition recognition = devices.Merge(GetParam().heard);
    EXPECT_EQ(recognition.kind, GetParam().kind);
    EXPECT_EQ(recognition.movedFrom, GetParam().movedFrom);
    EXPECT_EQ(devices.Entries(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    ::testing::Values(
        MergeCase{"a device never heard is new",
                  {},
                  Heard(MacA, "10.0.0.2", "A"),
                  Recognition::Kind::New,
                  "",
                  {Heard(MacA, "10.0.0.2", "A")}},
        MergeCase{"its MAC at the same address is seen again, first seen kept",
                  {Heard(MacA, "10.0.0.2", "A", 50)},
                  Heard(MacA, "10.0.0.2", "A", 100),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100}}},
        MergeCase{"its MAC at another address has moved",
                  {Heard(MacA, "10.0.0.2", "A", 50), Heard(MacB, "10.0.0.3", "B", 50)},
                  Heard(MacA, "10.0.0.9", "A renamed", 100),
                  Recognition::Kind::Moved,
                  "10.0.0.2",
                  {{MacA, "10.0.0.9", "cv1", "", "A renamed", 50, 100}, Heard(MacB, "10.0.0.3", "B", 50)}},
        MergeCase{"without a MAC, the same address and name is the same device, its MAC kept",
                  {Heard(MacA, "10.0.0.2", "A", 50)},
                  Heard("", "10.0.0.2", "A", 100),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100}}},
        MergeCase{"without a MAC, another name at the address is another device",
                  {Heard("", "10.0.0.2", "A", 50)},
                  Heard("", "10.0.0.2", "B", 100),
                  Recognition::Kind::New,
                  "",
                  {Heard("", "10.0.0.2", "A", 50), Heard("", "10.0.0.2", "B", 100)}},
        MergeCase{"a MAC learnt for an entry without one fills it in",
                  {Heard("", "10.0.0.2", "A", 50)},
                  Heard(MacA, "10.0.0.2", "A", 100),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100}}},
        MergeCase{"an entry of the MAC and one without it at the new address become one",
                  {Heard(MacA, "10.0.0.2", "A", 60), Heard("", "10.0.0.9", "A", 40)},
                  Heard(MacA, "10.0.0.9", "A", 100),
                  Recognition::Kind::Moved,
                  "10.0.0.2",
                  {{MacA, "10.0.0.9", "cv1", "", "A", 40, 100}}},
        MergeCase{"the details of an address, which carry no name, fill in the device heard there",
                  {Heard("", "10.0.0.2", "A", 50)},
                  Heard(MacA, "10.0.0.2", "", 100),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100}}},
        MergeCase{"another MAC at a remembered address is another device",
                  {Heard(MacA, "10.0.0.2", "A", 50)},
                  Heard(MacB, "10.0.0.2", "A", 100),
                  Recognition::Kind::New,
                  "",
                  {Heard(MacA, "10.0.0.2", "A", 50), Heard(MacB, "10.0.0.2", "A", 100)}}),
    testing::CaseName());

TEST(KnownDevicesTest, TheBoundDropsTheDevicesUnseenLongest) {
    std::vector<KnownDevice> entries;
    for (int n = 0; n < 4100; ++n) {
        // Heard in no order, so that the bound cannot simply drop the first ones.
        entries.push_back(Heard("", "10.0." + std::to_string(n / 256) + "." + std::to_string(n % 256), "D",
                                (n * 7919) % 4100));
    }
    KnownDevices devices(entries);
    devices.Trim();
    ASSERT_EQ(devices.Entries().size(), KnownDevices::Bound);
    for (const KnownDevice& entry : devices.Entries()) {
        EXPECT_GE(entry.lastSeen, 4100 - static_cast<std::int64_t>(KnownDevices::Bound)) << entry.address;
    }
    EXPECT_EQ(devices.Entries().front().lastSeen, 4099);  // newest first
}

TEST(KnownDevicesTest, ADeviceIsNamedByItsMacInAnyFormItsAddressOrItsName) {
    const KnownDevices devices({Heard(MacA, "10.0.0.2", "Twin"), Heard(MacB, "10.0.0.3", "Twin"),
                                Heard("", "10.0.0.4", "10.0.0.2")});
    const auto is = [](const std::string& typed) {
        return [typed](const std::string& name) { return name == typed; };
    };
    EXPECT_EQ(devices.Named("00-11-22-33-44-55", is("00-11-22-33-44-55")).size(), 1U);
    // An address outranks a device that carries it as its name.
    ASSERT_EQ(devices.Named("10.0.0.2", is("10.0.0.2")).size(), 1U);
    EXPECT_EQ(devices.Named("10.0.0.2", is("10.0.0.2")).front()->mac, MacA);
    EXPECT_EQ(devices.Named("Twin", is("Twin")).size(), 2U);
    EXPECT_TRUE(devices.Named("Nobody", is("Nobody")).empty());
}

TEST(KnownDevicesTest, OnlyDevicesBeyondARouterAreSearchedAtTheirAddress) {
    KnownDevice remote = Heard("", "10.66.9.20", "Remote");
    remote.target = "10.66.9.0/24";
    const KnownDevices devices({Heard(MacA, "10.66.1.20", "Local"), remote});
    EXPECT_EQ(devices.AddressesBeyondRouters(), std::vector<std::string>{"10.66.9.20"});
}

TEST(KnownTextTest, EveryFieldAndAnyNameComeBackAsWritten) {
    const std::vector<KnownDevice> devices = {
        {MacA, "10.0.0.2", "cv1", "", "Storage-1", 1, 2},
        {"", "10.66.9.20", "cv1", "10.66.9.0/24", "tab\there, line\nend, 100% \x7f \x1b[31m", 3, 4},
        {"", "10.0.0.5", "", "", std::string("\xc9\xe8\xb1\xb8\0x", 6), 5, 6},  // GB18030, a NUL
        {"", "10.0.0.6", "", "", "", 7, 8}};
    const std::string text = WriteKnownText(devices);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);  // the heading and one line each
    EXPECT_EQ(ReadKnownText(text), devices);
}

struct DamageCase {
    const char* what;
    std::string text;
    const char* error;
};

class DamagedTextTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTextTest, IsRefusedNamingTheLine) {
    try {
        ReadKnownText(GetParam().text);
        ADD_FAILURE() << "read without an error";
    } catch (const KnownTextError& error) {
        EXPECT_STREQ(error.what(), GetParam().error);
    }
}

const std::string Heading = "corvane-cli known devices 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTextTest,
    ::testing::Values(
        DamageCase{"an empty file", "", "line 1: not \"corvane-cli known devices 1\""},
        DamageCase{"another format", "{\"devices\": []}\n", "line 1: not \"corvane-cli known devices 1\""},
        DamageCase{"a line cut short", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA",
                   "line 2: cut short: no line end"},
        DamageCase{"a field missing", Heading + "\t10.0.0.2\tcv1\t1\t2\tA\n", "line 2: 6 fields, not 7"},
        DamageCase{"a time that is no number", Heading + "\t10.0.0.2\tcv1\t\tx\t2\tA\n",
                   "line 2: \"x\" is not a time"},
        DamageCase{"a MAC that is not one", Heading + "00:11\t10.0.0.2\tcv1\t\t1\t2\tA\n",
                   "line 2: \"00:11\" is not a MAC address"},
        DamageCase{"a broken escape", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA%4\n",
                   "line 2: a % that is not followed by two hex digits"},
        DamageCase{"no address", Heading + "\t\tcv1\t\t1\t2\tA\n", "line 2: no address"}),
    testing::CaseName());

}  // namespace
}  // namespace corvane::cli::memory
