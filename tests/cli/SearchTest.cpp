// A search over the fake endpoint: answers count from the moment the request is out, also those handed
// over while the endpoint rebinds from its interfaces to the listener.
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

// Answers arrive on the interface bindings before they close, as a fast device's would.
class RebindingEndpoint : public testing::FakeEndpoint {
  public:
    void Deactivate() override {
        if (!sent.empty() && bindings.size() > 1) {
            const std::string token = sent.front().bytes.substr(1, 17);
            Receive(Answer(token, "Fast", "10.66.1.20"), bindings[0]);
            Receive(Answer(token, "Fast", "10.66.1.20"), bindings[1]);
            Receive(Answer("20000101000000000", "Stale", "10.66.1.30"), bindings[0]);
        }
        FakeEndpoint::Deactivate();
    }
};

TEST(SearchTest, AnAnswerHandedOverWhileRebindingIsFoundOnce) {
    RebindingEndpoint endpoint;
    Search search(endpoint, [] { return std::vector<std::string>{"10.66.1.1", "10.66.2.1"}; });
    std::vector<std::string> found;
    search.Start({}, [&](const model::TDeviceInfo& device) { found.push_back(device.Name); });

    EXPECT_EQ(found, std::vector<std::string>{"Fast"});
    EXPECT_EQ(search.Tally().datagrams, 3u);
    EXPECT_EQ(search.Tally().answers, 2u);
    ASSERT_EQ(search.Tally().refused.size(), 1u);
    EXPECT_EQ(search.Tally().refused[0].verdict, protocol::DatagramVerdict::NoMatch);
    EXPECT_EQ(search.Tally().refused[0].echo, "20000101000000000");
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
