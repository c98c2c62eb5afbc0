// The rebinding and sending sequences over the fake endpoint: what each failure leaves behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/TraceLog.h"
#include "net/SendingSequences.h"
#include "net/SocketError.h"
#include "support/FakeEndpoint.h"

namespace corvane::net {
namespace {

const std::vector<std::string> ThreeAddresses = {"10.66.1.1", "10.66.2.1", "10.66.3.1"};
// Seventeen characters long; the tests find it at offset 1 of a request, behind one leading byte.
const std::string Token = "20110322095905042";

// The fake endpoint, made to fail the sends from some sources or the n-th activation (counting from 1).
class FailingEndpoint : public testing::FakeEndpoint {
  public:
    void SendFromAddress(const std::string& source, const std::string& bytes, const std::string& ip,
                         std::uint16_t port, int ifindex) override {
        failNextSends = failingSources.contains(source) ? 1 : 0;
        FakeEndpoint::SendFromAddress(source, bytes, ip, port, ifindex);
    }
    void Activate() override {
        failNextActivations = activations + 1 == failingActivation ? 1 : 0;
        FakeEndpoint::Activate();
    }

    std::set<std::string> failingSources;
    int failingActivation = 0;
};

class SendingSequencesTest : public ::testing::Test {
  protected:
    SendingSequencesTest() {
        sequences.SetSendFailureSink([this](const SendFailure& failure) { told.push_back(failure); });
    }
    std::vector<std::string> MemoLines() const { return {memo.Lines().begin(), memo.Lines().end()}; }

    FailingEndpoint endpoint;
    model::TraceLog memo;
    std::vector<std::string> addresses = ThreeAddresses;
    SendingSequences sequences{endpoint, memo, [this] { return addresses; }, [] { return Token; }};
    std::string token;
    std::vector<SendFailure> told;
};

// One socket on all interfaces holds the port from the first request on; each interface's request
// leaves from it with that interface's address as its source.
TEST_F(SendingSequencesTest, ScanLeavesEveryInterfaceFromTheOneListenerWithOneToken) {
    sequences.SendScanBroadcast(token, 6666);

    ASSERT_EQ(endpoint.sent.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(endpoint.sent[index].from.ip, ThreeAddresses[index]);
        EXPECT_EQ(endpoint.sent[index].from.port, 6666);
        EXPECT_EQ(endpoint.sent[index].host, "255.255.255.255");
        EXPECT_EQ(endpoint.sent[index].port, 6666);
        EXPECT_EQ(endpoint.sent[index].bytes.substr(1, 17), Token);
    }
    EXPECT_EQ(MemoLines(), ThreeAddresses);
    ASSERT_EQ(endpoint.bindings.size(), 1u);
    EXPECT_EQ(endpoint.bindings[0].ip, "");
    EXPECT_EQ(endpoint.activations, 1) << "the port was let go between the requests";
    EXPECT_TRUE(endpoint.Active());
}

TEST_F(SendingSequencesTest, ScanWithoutAddressesSendsOnceFromTheListener) {
    addresses.clear();
    sequences.SendScanBroadcast(token, 6666);

    ASSERT_EQ(endpoint.sent.size(), 1u);
    EXPECT_EQ(endpoint.sent[0].from.ip, "");
    EXPECT_TRUE(memo.Lines().empty());
}

TEST_F(SendingSequencesTest, AnInterfaceThatCannotSendCostsOnlyItsOwnRequest) {
    for (const std::string& failing : ThreeAddresses) {
        SCOPED_TRACE("the send from " + failing + " fails");
        endpoint = FailingEndpoint();
        endpoint.failingSources = {failing};
        told.clear();
        sequences.SendScanBroadcast(token, 6666);

        std::vector<std::string> sentFrom;
        for (const auto& sent : endpoint.sent) {
            sentFrom.push_back(sent.from.ip);
        }
        std::vector<std::string> others = ThreeAddresses;
        std::erase(others, failing);
        EXPECT_EQ(sentFrom, others);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].source, failing);
        EXPECT_EQ(told[0].error, "Socket Error # 101\r\nNetwork is unreachable.");
        EXPECT_EQ(MemoLines().back(),
                  "Send failed from " + failing + ": Socket Error # 101 Network is unreachable.");
        EXPECT_TRUE(endpoint.Active());
    }
}

TEST_F(SendingSequencesTest, OnlyWhenNoInterfaceCanSendDoesTheScanFailWithTheFirstError) {
    endpoint.failingSources = {ThreeAddresses.begin(), ThreeAddresses.end()};
    try {
        sequences.SendScanBroadcast(token, 6666);
        FAIL() << "a scan that left by no interface did not fail";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket Error # 101\r\nNetwork is unreachable.");
    }
    EXPECT_TRUE(endpoint.sent.empty());
    EXPECT_EQ(told.size(), 3u);
    EXPECT_TRUE(endpoint.Active()) << "the listener keeps listening for a later search";
}

TEST_F(SendingSequencesTest, FailedBindSendsNothingButTheTokenIsAlreadyNew) {
    // The first activation opens the per-interface bindings. The token and the memo are already
    // written by then, so both keep their new content although nothing was sent.
    endpoint.failingActivation = 1;
    EXPECT_THROW(sequences.SendScanBroadcast(token, 6666), SocketError);

    EXPECT_TRUE(endpoint.sent.empty());
    EXPECT_FALSE(endpoint.Active());
    EXPECT_EQ(token, Token);
    EXPECT_EQ(MemoLines(), ThreeAddresses);
}

// A copy goes by the same ways with the same bytes and never rebinds, so a detail query or an answer
// on its way is not disturbed; a failure is told, never raised.
TEST_F(SendingSequencesTest, RepeatedScanSendsTheSameRequestByTheSameWaysWithoutRebinding) {
    sequences.RepeatScan();
    EXPECT_TRUE(endpoint.sent.empty()) << "a copy of a scan that was never sent";

    sequences.SendScanBroadcast(token, 6666);
    endpoint.failingSources = {ThreeAddresses[1]};
    EXPECT_NO_THROW(sequences.RepeatScan());
    ASSERT_EQ(endpoint.sent.size(), 5u);
    EXPECT_EQ(endpoint.sent[3].from.ip, ThreeAddresses[0]);
    EXPECT_EQ(endpoint.sent[4].from.ip, ThreeAddresses[2]);
    EXPECT_EQ(endpoint.sent[3].bytes, endpoint.sent[0].bytes);
    EXPECT_EQ(endpoint.sent[4].host, "255.255.255.255");
    EXPECT_EQ(endpoint.activations, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].source, ThreeAddresses[1]);

    endpoint.Deactivate();
    sequences.RepeatScan();
    EXPECT_EQ(endpoint.sent.size(), 5u) << "a copy after the endpoint was closed";

    // The copies of a search that was not broadcast are the session's, for the targets still silent.
    sequences.OpenScan(token);
    sequences.SendScanTo(*ParseDottedQuad("10.66.9.20"));
    sequences.RepeatScan();
    EXPECT_EQ(endpoint.sent.size(), 6u);
}

TEST_F(SendingSequencesTest, DetailQueryGoesFromTheListenerAfterTheCallerIsReady) {
    bool listeningWhenReady = false;
    // The callback has to run between the rebinding and the send: the listener is already open,
    // but nothing has left yet, so no answer can come before the caller is ready.
    sequences.SendDetailQuery(token, "nas-one", 6666, [&] {
        listeningWhenReady = endpoint.Active() && endpoint.bindings.size() == 1 && endpoint.sent.empty();
    });

    EXPECT_TRUE(listeningWhenReady);
    ASSERT_EQ(endpoint.sent.size(), 1u);
    EXPECT_EQ(endpoint.sent[0].from.ip, "");
    EXPECT_EQ(endpoint.sent[0].host, "nas-one");
    EXPECT_EQ(endpoint.sent[0].port, 6666);
    EXPECT_EQ(endpoint.sent[0].bytes.substr(1, 17), Token);
}

// The source gives the same token every time, as the clock does within one millisecond.
TEST_F(SendingSequencesTest, ANewTokenNeverEqualsTheOneItReplacesNorTheOtherLiveOne) {
    std::string scan;
    std::string detail;
    sequences.KeepTokensApart(scan, detail);

    sequences.SendScanBroadcast(scan, 6666);
    sequences.SendDetailQuery(detail, "10.66.1.20", 6666);
    EXPECT_EQ(scan, Token);
    EXPECT_EQ(detail, "20110322095905043") << "the GET carried the SCAN's token";

    // A Refresh, and a detail query right after it, in the same millisecond.
    const std::string previousScan = scan;
    sequences.SendScanBroadcast(scan, 6666);
    EXPECT_NE(scan, previousScan);
    EXPECT_NE(scan, detail);
    const std::string previousDetail = detail;
    sequences.SendDetailQuery(detail, "10.66.1.20", 6666);
    EXPECT_NE(detail, previousDetail);
    EXPECT_NE(detail, scan);
    EXPECT_EQ(scan.size(), 17u);
    EXPECT_EQ(detail.size(), 17u);
    EXPECT_EQ(endpoint.sent.back().bytes.substr(1, 17), detail);
}

// A device is asked on the link its answer came in on: out of that interface, from that address.
TEST_F(SendingSequencesTest, DetailQueryGoesOutOfTheLinkItIsGiven) {
    sequences.SendDetailQuery(token, "10.66.1.20", 6666, {}, Link{7, *ParseDottedQuad("10.66.1.1")});
    sequences.SendDetailQuery(token, "10.66.1.20", 6666);

    ASSERT_EQ(endpoint.sent.size(), 2u);
    EXPECT_EQ(endpoint.sent[0].link.interfaceIndex, 7);
    EXPECT_EQ(endpoint.sent[0].from.ip, "10.66.1.1");
    EXPECT_EQ(endpoint.sent[0].host, "10.66.1.20");
    EXPECT_FALSE(endpoint.sent[1].link.Known()) << "without a link, routing picks the way";
    EXPECT_EQ(endpoint.sent[1].from.ip, "");
}

TEST_F(SendingSequencesTest, ScanToAddressesGoesOnceToEachFromTheListenerWithOneToken) {
    sequences.OpenScan(token);
    sequences.SendScanTo(*ParseDottedQuad("10.66.9.20"));
    sequences.SendScanTo(*ParseDottedQuad("10.77.255.255"));

    ASSERT_EQ(endpoint.sent.size(), 2u);
    EXPECT_EQ(endpoint.sent[0].host, "10.66.9.20");
    EXPECT_EQ(endpoint.sent[1].host, "10.77.255.255");
    for (const auto& sent : endpoint.sent) {
        EXPECT_EQ(sent.from.ip, "");
        EXPECT_EQ(sent.port, 6666);
        EXPECT_EQ(sent.bytes.substr(1, 17), Token);
        EXPECT_EQ(sent.bytes.substr(19, 4), "SCAN");
    }
    EXPECT_EQ(token, Token);
    EXPECT_TRUE(endpoint.Active());
}

TEST_F(SendingSequencesTest, DetailQueryToAnUnknownHostLeavesTheListener) {
    endpoint.failNextSends = 1;
    endpoint.failSendError = SocketError::HostNotFound();
    try {
        sequences.SendDetailQuery(token, "no-such-nas", 6666);
        FAIL() << "the unknown host did not end the query";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket Error # 11001\r\nHost not found.");
    }
    EXPECT_EQ(token, Token);
    EXPECT_TRUE(endpoint.Active());
    EXPECT_EQ(endpoint.bindings.size(), 1u);
    EXPECT_TRUE(endpoint.sent.empty());
}

}  // namespace
}  // namespace corvane::net
