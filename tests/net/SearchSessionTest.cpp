// The search session on a clock of the test's own: the sweep of a range and its pace, the copies that
// go only where no answer came from, and a detail query beside the search.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <set>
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
    std::size_t UnicastsSent() const { return endpoint.UnicastHosts().size(); }
    void AnswerFrom(const std::string& address, const std::string& name) {
        endpoint.Receive(Answer(session.ScanToken(), name, address), {"0.0.0.0", 6666}, {address, 6666});
    }
    std::vector<std::string> UnicastHosts() const { return endpoint.UnicastHosts(); }
    // The host holds 10.66.9.1/24 on cv1: the /24 is its own subnet, whose addresses wait for ARP; devices
    // have answered ARP for the addresses in resolved. The send buffer holds the whole /24.
    void OnOwnSubnet(std::size_t neighbourLimit = 1024) {
        endpoint.sendBufferBytes = 1 << 20;
        session.SetLinkView({[] {
                                 Ipv4Interface cv1;
                                 cv1.name = "cv1";
                                 cv1.address = "10.66.9.1";
                                 cv1.subnet = {*ParseDottedQuad("10.66.9.1"), 24};
                                 cv1.index = 7;
                                 return std::vector<Ipv4Interface>{cv1};
                             },
                             [this] { return resolved; }, [neighbourLimit] { return neighbourLimit; }});
    }
    static SocketError Busy() { return SocketError::FromErrno(EAGAIN, "Resource temporarily unavailable."); }

    std::set<Ipv4> resolved;

    testing::VirtualClock clock;
    testing::FakeEndpoint endpoint;
    model::TraceLog memo;
    model::DeviceTable devices;
    protocol::PlainReplyView view;
    SearchSession session{endpoint, memo,  devices,
                          view,     clock, [] { return std::vector<std::string>{"10.66.1.1"}; }};
    // Nothing of this machine's own links: none of the test's addresses is on its subnets.
    const int noLinks = [this] {
        session.SetLinkView({[] { return std::vector<Ipv4Interface>(); }, [] { return std::set<Ipv4>(); },
                             [] { return std::size_t{1024}; }});
        return 0;
    }();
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

// Stopping the copies (a device click in the window, the end of a listening) leaves the first pass
// going: every address is asked once.
TEST_F(SearchSessionTest, AStopDuringASweepEndsTheCopiesButNotTheFirstPass) {
    session.SetTargets(Targets({"10.66.9.0/24"}));
    session.Start(milliseconds(3000));
    clock.Advance(milliseconds(20));
    ASSERT_LT(UnicastsSent(), 254u);

    session.StopCopies();
    EXPECT_TRUE(session.SweepingFirstPass());
    clock.Advance(milliseconds(3000));

    EXPECT_EQ(UnicastsSent(), 254u) << "every address once, and no copy";
    EXPECT_FALSE(session.SweepingFirstPass());
    EXPECT_FALSE(session.Repeating());
}

// Targets that overlap: each address is asked once, and an answer counts for every target holding it.
TEST_F(SearchSessionTest, AnAddressOfTwoTargetsIsAskedOnce) {
    session.SetTargets(Targets({"10.66.9.0/29", "10.66.9.3", "10.66.9.4/30"}));
    session.Start(milliseconds(300), false);
    clock.Advance(milliseconds(100));
    EXPECT_EQ(UnicastHosts(), (std::vector<std::string>{"10.66.9.1", "10.66.9.2", "10.66.9.3", "10.66.9.4",
                                                        "10.66.9.5", "10.66.9.6"}));
}

// One failure rule: a search to targets fails only when not one of them could be sent over its whole
// first pass, however many batches it takes.
TEST_F(SearchSessionTest, ATargetOnlySearchFailsOnlyWhenItsWholeFirstPassFailed) {
    struct Case {
        const char* name;
        int failing;  // of the first sends
        bool fails;
    };
    const Case cases[] = {
        {"the first batch of eight fails, the ninth address goes", 8, false},
        {"all but the last of twenty fail", 19, false},
        {"all twenty fail", 20, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<SendFailure> told;
        std::vector<std::string> failed;
        session.SetSendFailureSink([&](const SendFailure& failure) { told.push_back(failure); });
        session.OnSearchFailed([&](const SocketError& error) { failed.push_back(error.what()); });
        session.SetTargets(Targets({"10.99.0.0/28", "10.66.9.20", "10.66.9.21", "10.66.9.22", "10.66.9.23",
                                    "10.66.9.24", "10.66.9.25"}));
        endpoint.sent.clear();
        endpoint.failNextSends = test.failing;

        EXPECT_NO_THROW(session.Start(milliseconds(3000), false));
        clock.Advance(milliseconds(100));

        EXPECT_EQ(told.size(), static_cast<std::size_t>(test.failing));
        EXPECT_EQ(UnicastsSent(), 20u - static_cast<std::size_t>(test.failing));
        EXPECT_EQ(failed.size(), test.fails ? 1u : 0u);
        clock.Advance(milliseconds(3000));
        endpoint.failNextSends = 0;
    }
}

// The kernel cannot take a datagram now: it goes later, in its turn, and nothing is lost or told.
TEST_F(SearchSessionTest, ADatagramTheKernelCannotTakeNowGoesLater) {
    std::vector<SendFailure> told;
    session.SetSendFailureSink([&](const SendFailure& failure) { told.push_back(failure); });
    session.SetTargets(Targets({"10.66.9.0/28"}));
    endpoint.onSend = [&] {
        if (UnicastsSent() == 3) {
            endpoint.failSendError = Busy();
            endpoint.failNextSends = 5;  // the fourth address, five times over
        }
    };
    session.Start(milliseconds(3000), false);
    EXPECT_EQ(UnicastsSent(), 3u) << "the batch rests at the first refusal";
    clock.Advance(milliseconds(400));

    std::vector<std::string> expected;
    for (int host = 1; host <= 14; ++host) {
        expected.push_back("10.66.9." + std::to_string(host));
    }
    EXPECT_EQ(UnicastHosts(), expected);
    EXPECT_TRUE(told.empty());
}

// A kernel that refuses for ever ends as a failure of that one address, after a while.
TEST_F(SearchSessionTest, ADatagramTheKernelNeverTakesFailsInTheEnd) {
    std::vector<SendFailure> told;
    session.SetSendFailureSink([&](const SendFailure& failure) { told.push_back(failure); });
    session.SetTargets(Targets({"10.66.9.1", "10.66.9.2"}));
    endpoint.failSendError = Busy();
    endpoint.failNextSends = 1000000;
    session.Start(milliseconds(3000), false);
    clock.Advance(milliseconds(4000));
    EXPECT_TRUE(told.empty());
    clock.Advance(milliseconds(1100));
    endpoint.failNextSends = 0;
    clock.Advance(milliseconds(100));

    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].destination, "10.66.9.1");
    EXPECT_EQ(UnicastHosts(), std::vector<std::string>{"10.66.9.2"});
    EXPECT_FALSE(session.SweepingFirstPass());
}

// Datagrams to addresses of the own subnet wait in the kernel for ARP: no more of them are in flight
// than the send buffer holds, so a range larger than that goes in waves, each as the last gives up.
TEST_F(SearchSessionTest, TheOwnSubnetIsSweptInWavesTheSendBufferHolds) {
    struct Case {
        const char* name;
        std::size_t bufferBytes;
        std::size_t neighbourLimit;
        std::size_t wave;
    };
    const Case cases[] = {
        {"the buffer bounds a wave", 100 * SearchSession::BytesPerUnresolved, 1024, 84},
        {"half the neighbour table bounds a wave", 4 << 20, 120, 60},
        {"the whole range fits", 1 << 20, 1024, 126},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        OnOwnSubnet(test.neighbourLimit);
        endpoint.sendBufferBytes = test.bufferBytes;
        endpoint.sent.clear();
        session.SetTargets(Targets({"10.66.9.128/25"}));
        session.Start(milliseconds(10000), false);
        clock.Advance(milliseconds(3000));
        EXPECT_EQ(UnicastsSent(), test.wave);
        clock.Advance(milliseconds(10000));
        EXPECT_EQ(UnicastsSent(), 126u) << "every address once in the end, and no copy where ARP failed";
        EXPECT_FALSE(session.SweepingFirstPass());
        clock.Advance(milliseconds(10000));
    }
}

// An answer frees its address at once; a copy to the own subnet goes only where ARP was answered.
TEST_F(SearchSessionTest, CopiesOnTheOwnSubnetGoOnlyWhereADeviceAnsweredArp) {
    OnOwnSubnet();
    resolved = {*ParseDottedQuad("10.66.9.20"), *ParseDottedQuad("10.66.9.21")};
    session.SetTargets(Targets({"10.66.9.16/28"}));
    session.Start(milliseconds(3000), false);
    clock.Advance(milliseconds(400));
    AnswerFrom("10.66.9.21", "Heard");
    endpoint.sent.clear();

    clock.Advance(milliseconds(200));

    EXPECT_EQ(UnicastHosts(), std::vector<std::string>{"10.66.9.20"});
}

// A device listed once whatever address it answers from: its LAN address, after its details, may
// differ from the address it was listed at, and a later answer of it names that address again.
TEST_F(SearchSessionTest, ADeviceIsListedOnceWhateverAddressItsDetailsGive) {
    session.Start(milliseconds(3000));
    AnswerFrom("10.66.1.20", "Store1");
    ASSERT_EQ(devices.Count(), 1u);
    devices.SetLan(0, "192.168.7.20", "00:11:22:33:44:55");
    AnswerFrom("10.66.1.20", "Store1");
    devices.SetLan(0, "not an address", "");
    AnswerFrom("10.66.1.20", "Store1");
    EXPECT_EQ(devices.Count(), 1u);
}

}  // namespace
}  // namespace corvane::net
