// Sending a wake-up: from the held port, to port 9 of every destination of every route.
#include <gtest/gtest.h>

#include "net/SocketError.h"
#include "net/WakeSender.h"
#include "support/FakeEndpoint.h"

namespace corvane::net {
namespace {

const protocol::MacAddress Mac = *protocol::ParseMacAddress("00:11:22:33:44:55");

TEST(WakeSenderTest, TheMagicPacketLeavesEachInterfaceForItsBroadcastAndTheLimitedOne) {
    testing::FakeEndpoint endpoint;
    const std::vector<WakeFailure> failures =
        SendWakeUp(endpoint, Mac, {{"10.66.1.1", {"10.66.1.255", "255.255.255.255"}}, {"", {"10.66.9.255"}}});
    EXPECT_TRUE(failures.empty());
    // Opened as the listener on port 6666, so the search that follows holds the same port.
    EXPECT_TRUE(endpoint.active);
    ASSERT_EQ(endpoint.sent.size(), 3U);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"10.66.1.1", "10.66.1.255"}, {"10.66.1.1", "255.255.255.255"}, {"", "10.66.9.255"}};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const testing::FakeEndpoint::Sent& sent = endpoint.sent[index];
        EXPECT_EQ(sent.from.ip, expected[index].first) << index;
        EXPECT_EQ(sent.host, expected[index].second) << index;
        EXPECT_EQ(sent.port, 9) << index;
        EXPECT_EQ(sent.bytes, protocol::MagicPacket(Mac)) << index;
    }
}

TEST(WakeSenderTest, AFailedSendIsToldAndTheOthersGoOn) {
    testing::FakeEndpoint endpoint;
    endpoint.failNextSends = 1;
    const std::vector<WakeFailure> failures =
        SendWakeUp(endpoint, Mac, {{"10.66.1.1", {"10.66.1.255", "255.255.255.255"}}});
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures.front().destination, "10.66.1.255");
    EXPECT_EQ(endpoint.sent.size(), 1U);
}

TEST(WakeSenderTest, WhenNothingCouldGoTheErrorIsRaised) {
    testing::FakeEndpoint endpoint;
    endpoint.failNextSends = 2;
    EXPECT_THROW(SendWakeUp(endpoint, Mac, {{"10.66.1.1", {"10.66.1.255", "255.255.255.255"}}}), SocketError);
}

}  // namespace
}  // namespace corvane::net
