// What corvane-cli remembers: one entry a device, keyed by its MAC where known, kept within its bound,
// and written to a text that any name a device sends survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "CaseName.h"
#include "cli/memory/KnownDevices.h"
#include "cli/memory/KnownText.h"
#include "cli/memory/NewcomerAllowance.h"

namespace corvane::cli::memory {
namespace {

KnownDevice Heard(const std::string& mac, const std::string& address, const std::string& name,
                  std::int64_t time = 100, const std::string& linkMac = "") {
    return {mac, address, "cv1", "", name, time, time, linkMac};
}

const std::string MacA = "00:11:22:33:44:55";
const std::string MacB = "00:11:22:33:44:66";
// The neighbour table's MACs of two devices' addresses: a bridge's or an extender's before each.
const std::string LinkA = "02:00:00:00:00:0a";
const std::string LinkB = "02:00:00:00:00:0b";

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
                  {Heard(MacA, "10.0.0.2", "A", 50), Heard(MacB, "10.0.0.2", "A", 100)}},
        MergeCase{"the MAC its details report takes over the entry of its link MAC",
                  {Heard(LinkA, "10.0.0.2", "A", 50, LinkA)},
                  Heard(MacA, "10.0.0.2", "A", 100, LinkA),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100, LinkA}}},
        MergeCase{"heard by its link MAC again, it keeps the MAC it reported",
                  {Heard(MacA, "10.0.0.2", "A", 50, LinkA)},
                  Heard(LinkA, "10.0.0.2", "A", 100, LinkA),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100, LinkA}}},
        MergeCase{"heard by its link MAC at a new address, it has moved",
                  {Heard(MacA, "10.0.0.2", "A", 50, LinkA)},
                  Heard(LinkA, "10.0.0.7", "A", 100, LinkA),
                  Recognition::Kind::Moved,
                  "10.0.0.2",
                  {{MacA, "10.0.0.7", "cv1", "", "A", 50, 100, LinkA}}},
        MergeCase{"its entries under its link MAC and under its reported MAC become one",
                  {Heard(LinkA, "10.0.0.2", "A", 60, LinkA), Heard(MacA, "10.0.0.2", "A", 40)},
                  Heard(MacA, "10.0.0.2", "A", 100, LinkA),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 40, 100, LinkA}}},
        MergeCase{"another device at its address under its name, told apart by its link MAC",
                  {Heard(MacA, "10.0.0.2", "NAS", 50, LinkA)},
                  Heard(LinkB, "10.0.0.2", "NAS", 100, LinkB),
                  Recognition::Kind::New,
                  "",
                  {Heard(MacA, "10.0.0.2", "NAS", 50, LinkA), Heard(LinkB, "10.0.0.2", "NAS", 100, LinkB)}},
        MergeCase{"another device at its address under its name, told apart by the MAC it reports",
                  {Heard(MacA, "10.0.0.2", "NAS", 50)},
                  Heard(MacB, "10.0.0.2", "NAS", 100, LinkB),
                  Recognition::Kind::New,
                  "",
                  {Heard(MacA, "10.0.0.2", "NAS", 50), Heard(MacB, "10.0.0.2", "NAS", 100, LinkB)}},
        MergeCase{"a sighting that does not know its sender keeps the one remembered at its address",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 50, "", "10.0.0.9"}},
                  Heard(MacA, "10.0.0.2", "A", 100),
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100, "", "10.0.0.9"}}},
        MergeCase{"a sender known now replaces the one remembered",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 50, "", "10.0.0.9"}},
                  {MacA, "10.0.0.2", "cv1", "", "A", 100, 100, "", "10.0.0.2"},
                  Recognition::Kind::Seen,
                  "",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 100, "", "10.0.0.2"}}},
        MergeCase{"a device that moved keeps no sender of its old address",
                  {{MacA, "10.0.0.2", "cv1", "", "A", 50, 50, "", "10.0.0.2"}},
                  Heard(MacA, "10.0.0.7", "A", 100),
                  Recognition::Kind::Moved,
                  "10.0.0.2",
                  {{MacA, "10.0.0.7", "cv1", "", "A", 50, 100}}},
        MergeCase{"a link MAC is the device's that was heard with it last",
                  {Heard(MacA, "10.0.0.2", "A", 50, LinkA)},
                  Heard(MacB, "10.0.0.3", "B", 100, LinkA),
                  Recognition::Kind::New,
                  "",
                  {Heard(MacA, "10.0.0.2", "A", 50), Heard(MacB, "10.0.0.3", "B", 100, LinkA)}}),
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

TEST(KnownDevicesTest, NewcomersNeverPushOutTheDevicesRememberedBefore) {
    // Remembered long ago, offline now, most of them without a MAC: a flood of invented devices heard
    // today must not push them out.
    std::vector<KnownDevice> remembered;
    for (std::size_t n = 0; n + 2 < KnownDevices::Bound; ++n) {
        remembered.push_back(Heard(
            n % 3 == 0 ? "00:11:22:33:" + std::string(n % 2 ? "44" : "45") + ":" + std::to_string(10 + n % 90)
                       : "",
            "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256), "Old", 1));
    }
    KnownDevices devices(remembered);
    for (int n = 0; n < 10; ++n) {
        // The newest, but heard only once; two of them answered their details.
        devices.Merge(Heard(n < 2 ? "00:11:22:33:46:1" + std::to_string(n) : "",
                            "11.0.0." + std::to_string(n), "Invented-" + std::to_string(n), 1000 + n));
    }
    EXPECT_EQ(devices.Trim().added, 8U);
    ASSERT_EQ(devices.Entries().size(), KnownDevices::Bound);
    std::vector<std::string> newcomers;
    std::size_t old = 0;
    for (const KnownDevice& entry : devices.Entries()) {
        old += entry.name == "Old" ? 1 : 0;
        if (entry.name != "Old") {
            newcomers.push_back(entry.name);
        }
    }
    EXPECT_EQ(old, remembered.size());
    std::sort(newcomers.begin(), newcomers.end());
    EXPECT_EQ(newcomers, (std::vector<std::string>{"Invented-0", "Invented-1"}));  // those with a MAC
}

// A device remembered with no MAC, heard from first to last.
KnownDevice Spanned(const std::string& name, std::int64_t first, std::int64_t last) {
    return {"", "10.2.0." + name.substr(name.size() - 1), "cv1", "", name, first, last, ""};
}

struct FullCase {
    const char* what;
    std::vector<KnownDevice> remembered;
    std::vector<KnownDevice> newcomers;
    std::set<std::string> answered;  // the MACs details answers reported
    std::vector<std::string> kept;   // names, sorted
    std::size_t addedGone;
    std::size_t rememberedGone;
};

class FullMemoryTest : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullMemoryTest, OnlyANewcomerWhoseDetailsAnsweredTakesThePlaceOfOneHeardOnce) {
    KnownDevices devices(GetParam().remembered);
    for (const KnownDevice& newcomer : GetParam().newcomers) {
        devices.Merge(newcomer);
    }
    const KnownDevices::Trimmed trimmed = devices.Trim(GetParam().remembered.size(), GetParam().answered);
    std::vector<std::string> kept;
    for (const KnownDevice& entry : devices.Entries()) {
        kept.push_back(entry.name);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(trimmed.added, GetParam().addedGone);
    EXPECT_EQ(trimmed.remembered, GetParam().rememberedGone);
}

const std::int64_t Run = KnownDevices::OneRunSpan;

INSTANTIATE_TEST_SUITE_P(
    KnownDevicesTest, FullMemoryTest,
    ::testing::Values(
        FullCase{
            "the newest heard once makes room for an answered newcomer",
            {Spanned("Once1", 10, 10), Spanned("Once2", 50, 50 + Run - 1), Heard(MacA, "10.2.1.1", "Mac", 5)},
            {Heard(MacB, "10.3.0.1", "New", 1000)},
            {MacB},
            {"Mac", "New", "Once1"},
            0,
            1},
        FullCase{"a device with a MAC is never pushed out",
                 {Heard(MacA, "10.2.1.1", "Mac", 5), Heard(LinkA, "10.2.1.2", "Link", 6, LinkA)},
                 {Heard(MacB, "10.3.0.1", "New", 1000)},
                 {MacB},
                 {"Link", "Mac"},
                 1,
                 0},
        FullCase{"a device heard in more than one run is never pushed out",
                 {Spanned("Runs1", 0, Run), Spanned("Runs2", 100, 100 + 10 * Run)},
                 {Heard(MacB, "10.3.0.1", "New", 1000)},
                 {MacB},
                 {"Runs1", "Runs2"},
                 1,
                 0},
        FullCase{"a newcomer without a details answer pushes out nothing",
                 {Spanned("Once1", 10, 10), Spanned("Once2", 50, 50)},
                 {Heard("", "10.3.0.1", "Nameless", 1000), Heard(LinkB, "10.3.0.2", "Linked", 1000, LinkB),
                  Heard(MacB, "10.3.0.3", "Unasked", 1000)},
                 {MacA},
                 {"Once1", "Once2"},
                 3,
                 0},
        FullCase{"answered newcomers beyond the room heard-once devices leave are left out",
                 {Spanned("Once1", 10, 10), Heard(MacA, "10.2.1.1", "Mac", 5)},
                 {Heard(MacB, "10.3.0.1", "New1", 1000), Heard(LinkB, "10.3.0.2", "New2", 1001)},
                 {MacB, LinkB},
                 {"Mac", "New2"},
                 1,
                 1}),
    testing::CaseName());

TEST(KnownDevicesTest, NewcomersAreAllowedSoManyAnHour) {
    NewcomerAllowance allowance(2);
    EXPECT_TRUE(allowance.MayAdd(1000));
    allowance.Take();
    allowance.Take();
    EXPECT_FALSE(allowance.MayAdd(1000 + NewcomerAllowance::Window - 1));
    EXPECT_TRUE(allowance.FirstTelling(1000));
    EXPECT_FALSE(allowance.FirstTelling(1001));  // told once a window
    allowance.GiveBack(1);
    EXPECT_EQ(allowance.Added(1001), 1U);
    allowance.Take();
    // An hour on, a watch remembers the devices that came since.
    EXPECT_TRUE(allowance.MayAdd(1000 + NewcomerAllowance::Window));
    EXPECT_EQ(allowance.Added(1000 + NewcomerAllowance::Window), 0U);
    EXPECT_TRUE(allowance.FirstTelling(1000 + NewcomerAllowance::Window));
    allowance.Take();
    allowance.Take();
    EXPECT_FALSE(allowance.MayAdd(1000 + NewcomerAllowance::Window));
    EXPECT_TRUE(allowance.MayAdd(500));  // a clock set back begins a window
}

TEST(KnownDevicesTest, ANewDeviceNotToBeAddedIsToldNewAndLeftOut) {
    KnownDevices devices({Heard(MacA, "10.0.0.2", "A", 50)});
    EXPECT_EQ(devices.Merge(Heard("", "10.0.0.3", "B"), false).kind, Recognition::Kind::New);
    EXPECT_EQ(devices.Merge(Heard(MacA, "10.0.0.2", "A"), false).kind, Recognition::Kind::Seen);
    EXPECT_EQ(devices.Entries(), (std::vector<KnownDevice>{{MacA, "10.0.0.2", "cv1", "", "A", 50, 100}}));
}

TEST(KnownDevicesTest, ANameIsMatchedInAnotherCaseOnlyWhereNoneHasItAsTyped) {
    KnownDevices devices(
        {Heard("", "10.0.0.2", "storage-1"), Heard("", "10.0.0.3", "Twin"), Heard("", "10.0.0.4", "TWIN")});
    const auto exactly = [](const std::string& typed) {
        return [typed](const std::string& name) { return name == typed; };
    };
    const auto anyCase = [](const std::string& typed) {
        return [typed](const std::string& name) {
            return std::equal(name.begin(), name.end(), typed.begin(), typed.end(),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        };
    };
    EXPECT_EQ(devices.Named("Storage-1", exactly("Storage-1"), anyCase("Storage-1")).size(), 1U);
    EXPECT_EQ(devices.Named("Twin", exactly("Twin"), anyCase("Twin")).size(), 1U);
    EXPECT_EQ(devices.Named("twin", exactly("twin"), anyCase("twin")).size(), 2U);
    EXPECT_EQ(devices.Forget("STORAGE-1", exactly("STORAGE-1"), anyCase("STORAGE-1")), 1U);
    EXPECT_EQ(devices.Entries().size(), 2U);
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
    const auto beyond = [](const char* address, const char* name) {
        KnownDevice remote = Heard("", address, name);
        remote.target = "10.66.9.0/24";
        return remote;
    };
    // Each address once, in the memory's order: two devices that held one address in turn ask it once.
    const KnownDevices devices({beyond("10.66.9.30", "Later"), Heard(MacA, "10.66.1.20", "Local"),
                                beyond("10.66.9.20", "Remote"), beyond("10.66.9.30", "Earlier")});
    EXPECT_EQ(devices.AddressesBeyondRouters(), (std::vector<std::string>{"10.66.9.30", "10.66.9.20"}));
}

TEST(KnownTextTest, EveryFieldAndAnyNameComeBackAsWritten) {
    const std::vector<KnownDevice> devices = {
        {MacA, "10.0.0.2", "cv1", "", "Storage-1", 1, 2, LinkA, "10.0.0.2"},
        {"", "10.66.9.20", "cv1", "10.66.9.0/24", "tab\there, line\nend, 100% \x7f \x1b[31m", 3, 4, "",
         "10.0.0.30"},
        {"", "10.0.0.5", "", "", std::string("\xc9\xe8\xb1\xb8\0x", 6), 5, 6},  // GB18030, a NUL
        {"", "10.0.0.6", "", "", "", 7, 8}};
    const std::string text = WriteKnownText(devices);
    EXPECT_EQ(text.substr(0, text.find('\n')), "corvane-cli known devices 3");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);  // the heading and one line each
    EXPECT_EQ(ReadKnownText(text), devices);
}

struct VersionCase {
    const char* what;
    std::string text;
    std::vector<KnownDevice> devices;
};

class KnownTextVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(KnownTextVersionTest, IsReadWithWhatItsVersionHolds) {
    EXPECT_EQ(ReadKnownText(GetParam().text), GetParam().devices);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, KnownTextVersionTest,
    ::testing::Values(VersionCase{"the first version, without link MACs or senders",
                                  "corvane-cli known devices 1\n" + MacA +
                                      "\t10.0.0.2\tcv1\t\t1\t2\tStorage-1\n",
                                  {{MacA, "10.0.0.2", "cv1", "", "Storage-1", 1, 2}}},
                      VersionCase{"the second version, without senders",
                                  "corvane-cli known devices 2\n" + MacA +
                                      "\t10.0.0.2\tcv1\t\t1\t2\tStorage-1\t" + LinkA + "\n",
                                  {{MacA, "10.0.0.2", "cv1", "", "Storage-1", 1, 2, LinkA}}},
                      VersionCase{"the third, a sender beside the address it names and one unknown",
                                  "corvane-cli known devices 3\n" + MacA + "\t10.0.0.2\tcv1\t\t1\t2\tNAS\t" +
                                      LinkA + "\t10.0.0.30\n\t10.0.0.3\tcv1\t\t3\t4\tB\t\t\n",
                                  {{MacA, "10.0.0.2", "cv1", "", "NAS", 1, 2, LinkA, "10.0.0.30"},
                                   {"", "10.0.0.3", "cv1", "", "B", 3, 4}}},
                      VersionCase{"a heading alone", "corvane-cli known devices 3\n", {}}),
    testing::CaseName());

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

const std::string Heading = "corvane-cli known devices 3\n";
const std::string HeadingV2 = "corvane-cli known devices 2\n";
const std::string HeadingV1 = "corvane-cli known devices 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTextTest,
    ::testing::Values(
        DamageCase{"an empty file", "", "line 1: not \"corvane-cli known devices 3\""},
        DamageCase{"another format", "{\"devices\": []}\n", "line 1: not \"corvane-cli known devices 3\""},
        DamageCase{"a version of no number", "corvane-cli known devices x\n",
                   "line 1: not \"corvane-cli known devices 3\""},
        DamageCase{"a version written with a leading zero", "corvane-cli known devices 03\n",
                   "line 1: not \"corvane-cli known devices 3\""},
        DamageCase{"version 0", "corvane-cli known devices 0\n",
                   "line 1: not \"corvane-cli known devices 3\""},
        DamageCase{
            "a newer version", "corvane-cli known devices 4\n\t10.0.0.2\tcv1\t\t1\t2\tA\t\t\t\n",
            "line 1: \"corvane-cli known devices 4\" is of a newer corvane-cli, which this one cannot read"},
        DamageCase{"a version too large to hold", "corvane-cli known devices 99999999999999999999\n",
                   "line 1: \"corvane-cli known devices 99999999999999999999\" is of a newer corvane-cli, "
                   "which this one cannot read"},
        DamageCase{"a line cut short", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA\t\t",
                   "line 2: cut short: no line end"},
        DamageCase{"a field missing", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA\t\n", "line 2: 8 fields, not 9"},
        DamageCase{"a field too many", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA\t\t\t\n",
                   "line 2: 10 fields, not 9"},
        DamageCase{"a field missing in the second version", HeadingV2 + "\t10.0.0.2\tcv1\t\t1\t2\tA\n",
                   "line 2: 7 fields, not 8"},
        DamageCase{"a field missing in the first version", HeadingV1 + "\t10.0.0.2\tcv1\t1\t2\tA\n",
                   "line 2: 6 fields, not 7"},
        DamageCase{"a time that is no number", Heading + "\t10.0.0.2\tcv1\t\tx\t2\tA\t\t\n",
                   "line 2: \"x\" is not a time"},
        DamageCase{"a MAC that is not one", Heading + "00:11\t10.0.0.2\tcv1\t\t1\t2\tA\t\t\n",
                   "line 2: \"00:11\" is not a MAC address"},
        DamageCase{"a link MAC that is not one", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA\t00-11\t\n",
                   "line 2: \"00-11\" is not a MAC address"},
        DamageCase{"a broken escape", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA%4\t\t\n",
                   "line 2: a % that is not followed by two hex digits"},
        DamageCase{"a broken escape in the sender", Heading + "\t10.0.0.2\tcv1\t\t1\t2\tA\t\t10.0.0.%G0\n",
                   "line 2: a % that is not followed by two hex digits"},
        DamageCase{"no address", Heading + "\t\tcv1\t\t1\t2\tA\t\t\n", "line 2: no address"}),
    testing::CaseName());

}  // namespace
}  // namespace corvane::cli::memory
