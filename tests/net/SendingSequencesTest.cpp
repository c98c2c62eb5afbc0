// The rebinding and sending sequences over the fake endpoint: what each failure leaves behind.
#include <gtest/gtest.h>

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

// The fake endpoint, made to fail at the n-th send or the n-th activation (counting from 1).
class FailingEndpoint : public testing::FakeEndpoint {
  public:
    // The counter goes up before the comparison, so failingSend = 2 fails the second call, and 0
    // matches none. Each call sets failNextSends anew, overwriting whatever a test put there.
    void SendFromBinding(std::size_t index, const std::string& bytes, const std::string& ip,
                         std::uint16_t port) override {
        failNextSends = ++sends == failingSend ? 1 : 0;
        FakeEndpoint::SendFromBinding(index, bytes, ip, port);
    }
    void Activate() override {
        // The base's count is read before the call, so one is added to get the number of the
        // activation about to run.
        failNextActivations = activations + 1 == failingActivation ? 1 : 0;
        FakeEndpoint::Activate();
    }

    int failingSend = 0;
    int failingActivation = 0;
    int sends = 0;
};

class SendingSequencesTest : public ::testing::Test {
  protected:
    // Copied into a vector so that it compares directly with ThreeAddresses.
    std::vector<std::string> MemoLines() const { return {memo.Lines().begin(), memo.Lines().end()}; }

    FailingEndpoint endpoint;
    model::TraceLog memo;
    std::vector<std::string> addresses = ThreeAddresses;
    // The address list is read through the lambda at the time of the call, so a test can change it
    // after construction. The endpoint and memo are handed over by name and must stay declared
    // above this member, because members are built in order of declaration.
    SendingSequences sequences{endpoint, memo, [this] { return addresses; }, [] { return Token; }};
    std::string token;
};

TEST_F(SendingSequencesTest, ScanLeavesEveryInterfaceWithOneTokenAndEndsListening) {
    sequences.SendScanBroadcast(token, 6666);

    ASSERT_EQ(endpoint.sent.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(endpoint.sent[index].from.ip, ThreeAddresses[index]);
        EXPECT_EQ(endpoint.sent[index].from.port, 6666);
        EXPECT_EQ(endpoint.sent[index].host, "255.255.255.255");
        EXPECT_EQ(endpoint.sent[index].port, 6666);
        // Every interface carries the same token: one is issued per scan, not per send.
        EXPECT_EQ(endpoint.sent[index].bytes.substr(1, 17), Token);
    }
    EXPECT_EQ(MemoLines(), ThreeAddresses);
    // The three per-interface bindings are gone by now, replaced by a single one with an empty
    // address, which is the listener.
    ASSERT_EQ(endpoint.bindings.size(), 1u);
    EXPECT_EQ(endpoint.bindings[0].ip, "");
    EXPECT_TRUE(endpoint.Active());
}

TEST_F(SendingSequencesTest, ScanWithoutAddressesSendsOnceFromTheDefaultBinding) {
    addresses.clear();
    sequences.SendScanBroadcast(token, 6666);

    ASSERT_EQ(endpoint.sent.size(), 1u);
    EXPECT_EQ(endpoint.sent[0].from.ip, "");
    EXPECT_TRUE(memo.Lines().empty());
}

// A failing send must end the scan at once, without the step back to the listener that a finished
// scan takes. So all three bindings stay active, as opened for the scan.
TEST_F(SendingSequencesTest, FailedSendStopsTheRemainingBindingsAndKeepsThePerInterfaceShape) {
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE("send " + std::to_string(failing) + " fails");
        // Assigning a new value resets the counters and bindings while the sequences go on
        // referring to the same object. The memo is not reset, so the check below also shows that
        // a scan replaces its lines and does not append to them.
        endpoint = FailingEndpoint();
        endpoint.failingSend = failing;
        try {
            sequences.SendScanBroadcast(token, 6666);
            FAIL() << "the failed send did not end the scan";
        } catch (const SocketError& error) {
            EXPECT_STREQ(error.what(), "Socket Error # 101\r\nNetwork is unreachable.");
        }
        // With the second send failing, one datagram has gone out and the third is not tried.
        EXPECT_EQ(endpoint.sent.size(), static_cast<std::size_t>(failing - 1));
        EXPECT_EQ(endpoint.bindings.size(), 3u) << "the listener was reopened after a failed send";
        EXPECT_TRUE(endpoint.Active());
        EXPECT_EQ(MemoLines(), ThreeAddresses);
    }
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

TEST_F(SendingSequencesTest, FailedListenerBindComesAfterEveryScanWasSent) {
    // The second activation is the return to the listener, which comes after the three sends; its
    // failure leaves the endpoint inactive.
    endpoint.failingActivation = 2;
    EXPECT_THROW(sequences.SendScanBroadcast(token, 6666), SocketError);

    EXPECT_EQ(endpoint.sent.size(), 3u);
    EXPECT_FALSE(endpoint.Active());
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

TEST_F(SendingSequencesTest, ScanToAddressesGoesOnceToEachFromTheListenerWithOneToken) {
    sequences.SendScanTo(token, {"10.66.9.20", "10.77.255.255"});

    ASSERT_EQ(endpoint.sent.size(), 2u);
    EXPECT_EQ(endpoint.sent[0].host, "10.66.9.20");
    EXPECT_EQ(endpoint.sent[1].host, "10.77.255.255");
    for (const auto& sent : endpoint.sent) {
        EXPECT_EQ(sent.from.ip, "");
        EXPECT_EQ(sent.port, 6666);
        EXPECT_EQ(sent.bytes.substr(1, 17), Token);
        // One leading byte, 17 token characters and one separator put the command at offset 19.
        EXPECT_EQ(sent.bytes.substr(19, 4), "SCAN");
    }
    EXPECT_EQ(token, Token);
    EXPECT_TRUE(endpoint.Active());
}

TEST_F(SendingSequencesTest, DetailQueryToAnUnknownHostLeavesTheListener) {
    endpoint.failingSend = 0;
    endpoint.failNextSends = 1;
    endpoint.failSendError = SocketError::HostNotFound();
    // Send() of the fake does not go through SendFromBinding, so it uses failNextSends as it is.
    try {
        sequences.SendDetailQuery(token, "no-such-nas", 6666);
        FAIL() << "the unknown host did not end the query";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket Error # 11001\r\nHost not found.");
    }
    // The token is replaced before the send is tried, so it stays new after the failure, and the
    // listener stays open.
    EXPECT_EQ(token, Token);
    EXPECT_TRUE(endpoint.Active());
    EXPECT_EQ(endpoint.bindings.size(), 1u);
    EXPECT_TRUE(endpoint.sent.empty());
}

}  // namespace
}  // namespace corvane::net
