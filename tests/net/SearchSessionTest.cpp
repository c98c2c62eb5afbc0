// The search session on a clock of the test's own: the sweep of a range and its pace, the copies that
// go only where no answer came from, and a detail query beside the search.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "net/SearchSession.h"
#include "protocol/PlainReplyView.h"
#include "protocol/Request.h"
#include "support/FakeEndpoint.h"
#include "support/VirtualClock.h"

namespace corvane::net {
namespace {

using std::chrono::milliseconds;

std::string Answer(const std::string& token, const std::string& name, const std::string& address) {
    return "\x06" + token + "\x01" + "DEVICE\x02" + name + "\x03\x01" + "IP\x02" + address + "\x03\x04";
}

class SearchSessionTest : public ::testing::Test {
  protected:
    std::vector<SearchTarget> Targets(const std::vector<std::string>& typed) {
        return ReadTargets(typed, [](const std::string&) { return std::nullopt; });
    }
    std::size_t UnicastsSent() const {
        std::size_t count = 0;
        for (const auto& sent : endpoint.sent) {
            count += sent.host != "255.255.255.255" ? 1 : 0;
        }
        return count;
    }
    void AnswerFrom(const std::string& address, const std::string& name) {
        endpoint.Receive(Answer(session.ScanToken(), name, address), {"0.0.0.0", 6666}, {address, 6666});
    }

    testing::VirtualClock clock;
    testing::FakeEndpoint endpoint;
    model::TraceLog memo;
    model::DeviceTable devices;
    protocol::PlainReplyView view;
    SearchSession session{endpoint, memo,  devices,
                          view,     clock, [] { return std::vector<std::string>{"10.66.1.1"}; }};
};

// A /24 leaves well within a second, never more than a batch at one moment.
TEST_F(SearchSessionTest, ARangeIsSweptAtAPaceAfterTheBroadcast) {
    session.SetTargets(Targets({"10.66.9.0/24"}));
    std::vector<milliseconds> sentAt;
    endpoint.onSend = [&] { sentAt.push_back(clock.Now()); };

    session.Start(milliseconds(3000));
    EXPECT_EQ(endpoint.sent[0].host, "255.255.255.255");
    EXPECT_EQ(UnicastsSent(), SearchSession::SweepBatch);
    clock.Advance(milliseconds(300));

    ASSERT_EQ(UnicastsSent(), 254u);
    EXPECT_EQ(endpoint.sent[1].host, "10.66.9.1");
    EXPECT_EQ(endpoint.sent.back().host, "10.66.9.254");
    EXPECT_LT(sentAt.back(), milliseconds(200));
    for (const auto& sent : endpoint.sent) {
        EXPECT_EQ(sent.bytes, endpoint.sent[0].bytes);
        EXPECT_EQ(sent.port, 6666);
    }
    for (std::size_t index = 0; index + SearchSession::SweepBatch + 1 < sentAt.size(); ++index) {
        EXPECT_GT(sentAt[index + SearchSession::SweepBatch + 1], sentAt[index]) << "a burst at " << index;
    }
}

TEST_F(SearchSessionTest, CopiesGoOnlyToTheAddressesThatHaveNotAnswered) {
    session.SetTargets(Targets({"10.66.9.8/29", "10.66.8.7"}));
    session.Start(milliseconds(3000), false);
    clock.Advance(milliseconds(100));
    ASSERT_EQ(UnicastsSent(), 7u);
    AnswerFrom("10.66.9.10", "Two");
    AnswerFrom("10.66.8.7", "Alone");
    endpoint.sent.clear();

    clock.Advance(milliseconds(500));

    std::vector<std::string> copies;
    for (const auto& sent : endpoint.sent) {
        copies.push_back(sent.host);
    }
    EXPECT_EQ(copies,
              (std::vector<std::string>{"10.66.9.9", "10.66.9.11", "10.66.9.12", "10.66.9.13", "10.66.9.14"}))
        << "no broadcast, and nothing to those that answered";
    EXPECT_EQ(devices.Count(), 2u);
    EXPECT_TRUE(session.Answered(*ParseDottedQuad("10.66.8.7")));
}

// A wait that holds every timer drives the sweep by calling in: one batch a call while it is behind.
TEST_F(SearchSessionTest, AHeldWaitDrivesTheSweep) {
    session.SetTargets(Targets({"10.66.9.0/24"}));
    session.Start(milliseconds(10100));
    std::size_t calls = 0;
    while (UnicastsSent() < 254u && calls < 100) {
        clock.Sleep(milliseconds(4));
        session.SendDue();
        ++calls;
    }
    EXPECT_EQ(UnicastsSent(), 254u);
    EXPECT_EQ(calls, 31u);
}

TEST_F(SearchSessionTest, ADetailQueryLeavesTheSearchAnswered) {
    session.Start(milliseconds(3000));
    AnswerFrom("10.66.1.20", "Store1");
    view.selectedIndex = 0;
    std::vector<SearchSession::Answer> answers;
    session.OnAnswer([&](const SearchSession::Answer& answer) { answers.push_back(answer); });

    session.QueryDetails(0, "10.66.1.20");
    const std::string scanToken = session.ScanToken();
    AnswerFrom("10.66.1.21", "Store2");
    endpoint.Receive(Answer(session.DetailToken(), "Store1", "10.66.1.20"));

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].toSearch);
    EXPECT_EQ(answers[0].firstNew, 1u);
    EXPECT_TRUE(answers[1].toDetailQuery);
    EXPECT_TRUE(answers[1].repeatsAnAnswer == false && answers[1].parsed);
    EXPECT_EQ(session.ScanToken(), scanToken);
    EXPECT_EQ(devices.Count(), 2u);
}

// A search that goes only to targets fails as a send does when none of them can be reached.
TEST_F(SearchSessionTest, ATargetOnlySearchFailsWhenNothingCouldBeSent) {
    std::vector<SendFailure> told;
    session.SetSendFailureSink([&](const SendFailure& failure) { told.push_back(failure); });
    session.SetTargets(Targets({"10.66.9.1", "10.66.9.2"}));
    endpoint.failNextSends = 2;
    EXPECT_THROW(session.Start(milliseconds(3000), false), SocketError);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].destination, "10.66.9.2");

    endpoint.failNextSends = 1;
    EXPECT_NO_THROW(session.Start(milliseconds(3000), false));
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(endpoint.sent.back().host, "10.66.9.2");
}

// The Refresh wait holds delivery; what it reads meanwhile is checked and traced at once, the answers that
// list a new device are kept in order, junk and repeats are not, and the kept ones come before anything
// delivered after the wait.
TEST_F(SearchSessionTest, AnswersReadDuringAHeldWaitAreKeptInOrderAndJunkIsNot) {
    session.Start(milliseconds(10100));
    const std::string token = session.ScanToken();
    const std::size_t tracedBefore = memo.Lines().size();
    endpoint.SetDeliveryHeld(true);
    for (const std::string& datagram : {
             std::string("not an answer"),
             Answer("20110322095905042", "Other-Finder", "10.66.1.90"),  // another search's token
             "\x06" + token + "\x01" + "DEVICE\x02No-Address",           // no element 1: lists nothing
             Answer(token, "Store1", "10.66.1.20"),
             Answer(token, "Store1", "10.66.1.20"),  // the same device answering a copy
             Answer(token, "Store2", "10.66.1.21"),
         }) {
        endpoint.Receive(datagram);
    }
    session.TakeInHeld();

    EXPECT_EQ(session.HeldAnswers(), 2u);
    EXPECT_EQ(devices.Count(), 0u) << "nothing is listed while the wait holds";
    EXPECT_EQ(memo.Lines().size() - tracedBefore, 6u * 4u) << "every datagram is traced as it is read";
    EXPECT_TRUE(endpoint.queued.empty());

    endpoint.Receive(Answer(token, "Store3", "10.66.1.22"));  // still in the socket when the wait ends
    endpoint.SetDeliveryHeld(false);

    ASSERT_EQ(devices.Count(), 3u);
    EXPECT_EQ(devices.At(0)->Name, "Store1");
    EXPECT_EQ(devices.At(1)->Name, "Store2");
    EXPECT_EQ(devices.At(2)->Name, "Store3");
    EXPECT_EQ(session.HeldAnswers(), 0u);
}

// A flood of invented devices costs at most the bound; the rest is dropped as the kernel would drop it.
TEST_F(SearchSessionTest, TheHeldQueueIsBounded) {
    session.Start(milliseconds(10100));
    endpoint.SetDeliveryHeld(true);
    for (std::size_t device = 0; device < SearchSession::HeldAnswersKept + 10; ++device) {
        endpoint.Receive(Answer(session.ScanToken(), "Invented",
                                "11.0." + std::to_string(device / 256) + "." + std::to_string(device % 256)));
    }
    session.TakeInHeld();
    EXPECT_EQ(session.HeldAnswers(), SearchSession::HeldAnswersKept);
    session.Start(milliseconds(10100));
    EXPECT_EQ(session.HeldAnswers(), 0u) << "a new search forgets what the last one kept";
}

// What the real endpoint does when it closes its socket: the answers already waiting are handed over first,
// and each may list a device.
class HandingOverEndpoint : public testing::FakeEndpoint {
  public:
    void Deactivate() override {
        if (active && handOver) {
            std::exchange(handOver, {})();
        }
        FakeEndpoint::Deactivate();
    }
    std::function<void()> handOver;
};

// Called with a reference into the table, as a front end may: forty answers handed over while the
// listener reopens grow the table under it, and the GET still goes to the device's address.
TEST(SearchSessionDetails, TheQueryHoldsItsOwnCopyOfTheAddress) {
    testing::VirtualClock clock;
    HandingOverEndpoint endpoint;
    model::TraceLog memo;
    model::DeviceTable devices;
    protocol::PlainReplyView view;
    SearchSession session{endpoint, memo, devices, view, clock, [] { return std::vector<std::string>{}; }};
    session.Start(milliseconds(3000));
    endpoint.Receive(Answer(session.ScanToken(), "Store1", "10.66.1.20"));
    endpoint.handOver = [&] {
        for (int device = 21; device < 61; ++device) {
            const std::string address = "10.66.1." + std::to_string(device);
            endpoint.Receive(Answer(session.ScanToken(), "Store", address), {"0.0.0.0", 6666},
                             {address, 6666});
        }
    };

    session.QueryDetails(0, devices.At(0)->Address);

    EXPECT_EQ(devices.Count(), 41u);
    ASSERT_FALSE(endpoint.sent.empty());
    EXPECT_EQ(endpoint.sent.back().host, "10.66.1.20");
    EXPECT_EQ(endpoint.sent.back().bytes.substr(19, 3), "GET");
}

// The sender's address and the link the answer came in on stay beside the address the device claims, and
// its GET leaves by that link.
TEST_F(SearchSessionTest, AnAnswerIsTiedToItsSenderAndItsLink) {
    session.Start(milliseconds(3000));
    endpoint.Receive(Answer(session.ScanToken(), "NAS-Evil", "10.66.1.20"), {"0.0.0.0", 6666},
                     {"10.66.1.30", 6666, Link{1, *ParseDottedQuad("10.66.1.1")}});

    ASSERT_EQ(devices.Count(), 1u);
    const model::TDeviceInfo& device = *devices.At(0);
    EXPECT_EQ(device.Address, "10.66.1.20");
    EXPECT_EQ(device.Heard.SenderIP, "10.66.1.30");
    EXPECT_EQ(device.Heard.InterfaceIndex, 1);
    EXPECT_EQ(device.Heard.InterfaceName, "lo") << "index 1 is the loopback in every namespace";
    EXPECT_EQ(device.Heard.LocalAddress, "10.66.1.1");

    session.QueryDetails(0, device.Address);
    EXPECT_EQ(endpoint.sent.back().host, "10.66.1.20");
    EXPECT_EQ(endpoint.sent.back().link.interfaceIndex, 1);
    EXPECT_EQ(endpoint.sent.back().from.ip, "10.66.1.1");
}

}  // namespace
}  // namespace corvane::net
