// A search over the fake endpoint: answers count from the moment the request is out, and what is
// refused is counted without being kept.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <chrono>
#include <string>
#include <vector>

#include "cli/Search.h"
#include "support/FakeEndpoint.h"

namespace corvane::cli {
namespace {

std::string Answer(const std::string& token, const std::string& name, const std::string& address) {
    return "\x06" + token +
           "\x01"
           "DEVICE\x02" +
           name +
           "\x03\x01"
           "IP\x02" +
           address + "\x03\x04";
}

// Devices that answer at once, while the request is still going out of the other interfaces; the
// search's own request comes back to the listener as every broadcast does.
class InstantEndpoint : public testing::FakeEndpoint {
  public:
    void SendFromAddress(const std::string& source, const std::string& bytes, const std::string& ip,
                         std::uint16_t port, int ifindex) override {
        FakeEndpoint::SendFromAddress(source, bytes, ip, port, ifindex);
        const std::string token = bytes.substr(1, 17);
        Receive(bytes);
        Receive(Answer(token, "Fast", "10.66.1.20"));
        Receive(Answer("20000101000000000", "Stale", "10.66.1.30"));
    }
};

TEST(SearchTest, AnAnswerThatComesAtOnceIsFoundOnceAndTheOwnRequestIsNotCounted) {
    InstantEndpoint endpoint;
    Search search(endpoint, [] { return std::vector<std::string>{"10.66.1.1", "10.66.2.1"}; });
    std::vector<std::string> found;
    search.Start({}, [&](const model::TDeviceInfo& device) { found.push_back(device.Name); });

    EXPECT_EQ(found, std::vector<std::string>{"Fast"});
    EXPECT_EQ(search.Tally().datagrams, 4u);
    EXPECT_EQ(search.Tally().answers, 2u);
    EXPECT_EQ(search.Tally().refused, 2u);
    EXPECT_EQ(search.Tally().refusedAsOtherSearch, 2u);
    ASSERT_EQ(search.Tally().firstRefused.size(), 2u);
    EXPECT_EQ(search.Tally().firstRefused[0].verdict, protocol::DatagramVerdict::NoMatch);
    EXPECT_EQ(search.Tally().firstRefused[0].echo, "20000101000000000");
    EXPECT_EQ(search.Tally().firstRefused[0].sender.ip, "10.66.1.20");
}

// A flood during a long wait is counted, and only the first few datagrams are kept.
TEST(SearchTest, RefusedDatagramsAreCountedButOnlyTheFirstFewKept) {
    testing::FakeEndpoint endpoint;
    Search search(endpoint, [] { return std::vector<std::string>{"10.66.1.1"}; });
    search.Start();
    for (int index = 0; index < 10000; ++index) {
        endpoint.Receive(index % 2 == 0 ? std::string("junk")
                                        : Answer("20000101000000000", "Old", "10.66.1.9"));
    }
    EXPECT_EQ(search.Tally().refused, 10000u);
    EXPECT_EQ(search.Tally().refusedAsOtherSearch, 5000u);
    EXPECT_EQ(search.Tally().firstRefused.size(), IntakeTally::RefusedKept);
}

// `--wait 1` listens a whole second: the wait never ends before its time.
TEST(SearchTest, TheWaitNeverEndsEarly) {
    int argc = 1;
    char name[] = "corvane_cli_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    RunEventsFor(std::chrono::seconds(1), loop);
    EXPECT_GE(elapsed.elapsed(), 1000);
}

}  // namespace
}  // namespace corvane::cli
