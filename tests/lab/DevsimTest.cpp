// devsim's bytes and fixtures, without sockets: what it answers, how it misbehaves, what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "Fixture.h"
#include "Replies.h"
#include "Requests.h"
#include "protocol/ControlBytes.h"
#include "protocol/Request.h"
#include "support/ExampleMessages.h"
#include "support/PrintedName.h"

namespace devsim {
namespace {

using namespace corvane::testing;
namespace protocol = corvane::protocol;

// The device of the message format's examples.
Device ExampleDevice() {
    Device device;
    device.name = "Storage-1";
    device.address = "192.168.1.20";
    device.access = "http://192.168.1.20/";
    device.hasLan = true;
    device.lan = {"192.168.1.20", "00:11:22:33:44:55"};
    device.hasWan = true;
    device.wan = {"10.0.0.7", "00:11:22:33:44:56"};
    device.folders = {{"Public", "931.5 GB", "512.0 GB"}, {"Media", "931.5 GB", "512.0 GB"}};
    return device;
}

TEST(DevsimReplies, ScanReplyIsTheExampleReply) {
    EXPECT_EQ(ScanReply(ExampleDevice(), ExampleScanToken), ExampleScanReply());
}

TEST(DevsimReplies, DetailReplyIsTheExampleReply) {
    EXPECT_EQ(DetailReply(ExampleDevice(), ExampleDetailToken), ExampleGetReply());
}

// Details that are not set are left out as whole records, not sent with empty values, so what
// remains is the framing, the echoed token and EndElement.
TEST(DevsimReplies, ADeviceWithoutDetailsSendsOnlyTheEndElement) {
    Device bare;
    bare.name = "Bare";
    bare.address = "10.66.1.20";
    EXPECT_EQ(DetailReply(bare, ExampleDetailToken), Reply(ExampleDetailToken, EndElement));
}

// The bool passed to RepliesTo is true for a scan and false for a detail query. A scan gets three
// identical datagrams here; silentOnGet empties the list for the detail query although copies is
// still 3.
TEST(DevsimReplies, CopiesRepeatTheReplyAndSilenceOnGetKeepsScanAnswers) {
    Device device = ExampleDevice();
    device.copies = 3;
    device.silentOnGet = true;
    EXPECT_EQ(RepliesTo(device, true, ExampleScanToken), std::vector<std::string>(3, ExampleScanReply()));
    EXPECT_TRUE(RepliesTo(device, false, ExampleDetailToken).empty());
}

struct MalformedCase {
    Malformation malformation;
    // The spoiled reply, made from the good one.
    std::function<std::string(std::string)> expected;
};

// Uses the enum value as an index, so MalformationNames must keep the order of Malformation, or a
// failing row is printed under another row's name. GoogleTest finds this overload through the
// namespace of MalformedCase.
void PrintTo(const MalformedCase& row, std::ostream* out) {
    *out << MalformationNames()[static_cast<std::size_t>(row.malformation)];
}

class MalformedScanReply : public ::testing::TestWithParam<MalformedCase> {};

// Compares every byte, so damage anywhere but at the intended place fails too. The size is
// asserted first because replies[0] needs an element; even Empty has to yield one datagram, with
// no bytes in it.
TEST_P(MalformedScanReply, IsSpoiledInOneWayOnly) {
    Device device = ExampleDevice();
    device.malformation = GetParam().malformation;
    const auto replies = RepliesTo(device, true, ExampleScanToken);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], GetParam().expected(ExampleScanReply()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedScanReply,
    ::testing::Values(
        MalformedCase{Malformation::WrongFirstByte,
                      [](std::string good) { return good.replace(0, 1, "\x15"); }},
        MalformedCase{Malformation::UnprintableEcho,
                      [](std::string good) { return good.replace(5, 1, "\x1F"); }},
        MalformedCase{Malformation::WrongToken, [](std::string good) { return good.replace(17, 1, "3"); }},
        MalformedCase{
            Malformation::MissingIp,
            [](const std::string&) {
                return Reply(ExampleScanToken, Elements({Record("DEVICE", "Storage-1"), EndElement}));
            }},
        MalformedCase{Malformation::Oversized,
                      [](std::string good) {
                          const std::string pad =
                              Record("PAD", std::string(8193 - good.size() - 6, 'x')) + protocol::ETX;
                          return good.insert(good.size() - 1, pad);
                      }},
        MalformedCase{Malformation::Empty, [](const std::string&) { return std::string(); }}),
    corvane::testing::PrintedName());

TEST(DevsimReplies, OversizedIsOneByteOverTheLimit) {
    Device device = ExampleDevice();
    device.malformation = Malformation::Oversized;
    EXPECT_EQ(RepliesTo(device, false, ExampleDetailToken)[0].size(), protocol::MaxDatagramSize + 1);
}

struct RequestCase {
    const char* name;
    std::string datagram;
    RequestKind kind;
    std::string token;
};

void PrintTo(const RequestCase& row, std::ostream* out) {
    *out << row.name;
}

class Requests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(Requests, AreToldApart) {
    const Request request = ParseRequest(GetParam().datagram);
    EXPECT_EQ(request.kind, GetParam().kind);
    EXPECT_EQ(request.token, GetParam().token);
}

// Scan and Get carry the same token, so the parser can tell them apart only by the command.
const std::string Scan = protocol::BuildRequest(ExampleScanToken, protocol::CommandScan);
const std::string Get = protocol::BuildRequest(ExampleScanToken, protocol::CommandGet);

// A request has to fit from its first byte to its last: one byte too many or too few, a command in
// lower case or a token of 4 characters makes it Other. Only Scan and Get hand back a token; a
// reply gives none although it echoes one.
INSTANTIATE_TEST_SUITE_P(
    Table, Requests,
    ::testing::Values(RequestCase{"scan", Scan, RequestKind::Scan, ExampleScanToken},
                      RequestCase{"get", Get, RequestKind::Get, ExampleScanToken},
                      RequestCase{"empty", "", RequestKind::Empty, ""},
                      RequestCase{"a reply", ExampleScanReply(), RequestKind::Reply, ""},
                      RequestCase{"a byte after EOT", Scan + 'x', RequestKind::Other, ""},
                      RequestCase{"EOT missing", Scan.substr(0, Scan.size() - 1), RequestKind::Other, ""},
                      RequestCase{"lower-case command", protocol::BuildRequest(ExampleScanToken, "scan"),
                                  RequestKind::Other, ""},
                      RequestCase{"a short token", protocol::BuildRequest("2011", "GET"), RequestKind::Other,
                                  ""}),
    [](const auto& row) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, and the names
        // must differ: "lower-case command" becomes lower_case_command.
        std::string name = row.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

struct FixtureCase {
    const char* json;
    const char* error;
};

void PrintTo(const FixtureCase& row, std::ostream* out) {
    *out << row.error;
}

class BadFixture : public ::testing::TestWithParam<FixtureCase> {};

// The message must match in full, path included. FAIL covers a fixture that is accepted; an
// exception of another type leaves the catch and fails the test as well.
TEST_P(BadFixture, IsRefusedNamingThePlace) {
    try {
        ParseFixture(GetParam().json);
        FAIL() << "accepted";
    } catch (const FixtureError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadFixture,
    ::testing::Values(
        FixtureCase{R"({"devices": []})", "devices: expected an array of at least one device"},
        FixtureCase{R"({"devices": [{"address": "10.66.1.20"}]})", "devices[0].name: missing"},
        FixtureCase{R"({"devices": [{"name": "A", "address": "10.66.1"}]})",
                    "devices[0].address: \"10.66.1\" is not a dotted IPv4 address"},
        FixtureCase{
            R"({"devices": [{"name": "A", "address": "10.66.1.20"}, {"name": "B", "address": "10.66.1.20"}]})",
            "devices[1].address: 10.66.1.20 is used by another device"},
        FixtureCase{R"({"devices": [{"name": "A", "address": "10.66.1.20", "delay": 5}]})",
                    "devices[0].delay: unknown key"},
        FixtureCase{R"({"devices": [{"name": "A", "address": "10.66.1.20", "copies": 0}]})",
                    "devices[0].copies: expected a whole number from 1 to 100"},
        FixtureCase{R"({"devices": [{"name": "A", "address": "10.66.1.20", "folders": [{"name": "P"}]}]})",
                    "devices[0].folders[0].space: missing"},
        FixtureCase{
            R"({"devices": [{"name": "A", "address": "10.66.1.20", "malformed": "late"}]})",
            "devices[0].malformed: \"late\" is none of wrong-first-byte, unprintable-echo, wrong-token, "
            "missing-ip, oversized, empty"},
        FixtureCase{R"({"devices": [{"name": "A", "address": "10.66.1.20", "asleep": true}]})",
                    "devices[0].asleep: a sleeping device needs a lan.mac to be woken by"}),
    corvane::testing::PrintedName());

// The lab tests count on the single device in small.json: three scan requests bring exactly three
// replies. DEVSIM_FIXTURES has to be a string literal, since it is joined to the file name at
// compile time.
TEST(DevsimFixtures, TheShippedFixturesLoad) {
    EXPECT_EQ(LoadFixture(DEVSIM_FIXTURES "/small.json").devices.size(), 1u);
    const Fixture sample = LoadFixture(DEVSIM_FIXTURES "/sample.json");
    ASSERT_GE(sample.devices.size(), 3u);
    const auto has = [&](auto predicate) { return std::ranges::any_of(sample.devices, predicate); };
    EXPECT_TRUE(has([](const Device& d) { return d.folders.size() >= 2; })) << "several folders";
    EXPECT_TRUE(has([](const Device& d) {
        return std::ranges::any_of(d.folders, [](const Folder& f) { return f.name == "公共文件"; });
    })) << "Chinese folder names";
    EXPECT_TRUE(has([](const Device& d) { return d.folders.empty() && d.hasLan; })) << "disk not initialised";
}

}  // namespace
}  // namespace devsim
