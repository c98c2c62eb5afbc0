// When the copies of a search's request go, and that they go by the ways of the request itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

#include "model/TraceLog.h"
#include "net/ScanRepeats.h"
#include "support/FakeEndpoint.h"

namespace corvane::net {
namespace {

using std::chrono::milliseconds;

TEST(ScanRepeatsTest, CopiesGoAtDoublingIntervalsWhileTheirAnswersHaveTimeToCome) {
    const struct {
        const char* search;
        milliseconds listening;
        std::vector<milliseconds> copies;
    } cases[] = {
        {"a wait under a second has no time for a copy", milliseconds(999), {}},
        {"scan --wait 1", milliseconds(1000), {milliseconds(500)}},
        {"the first search and scan's default, three seconds",
         milliseconds(3000),
         {milliseconds(500), milliseconds(1500)}},
        {"Refresh's ten seconds",
         milliseconds(10100),
         {milliseconds(500), milliseconds(1500), milliseconds(3500), milliseconds(7500)}},
        {"a minute",
         milliseconds(60000),
         {milliseconds(500), milliseconds(1500), milliseconds(3500), milliseconds(7500), milliseconds(15500),
          milliseconds(31500)}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ScanRepeats::Schedule(row.listening), row.copies) << row.search;
    }
}

TEST(ScanRepeatsTest, CopiesGoOnTheirOwnUntilStoppedAndWhatAHeldWaitMadeLateGoesAtOnce) {
    int argc = 1;
    char name[] = "corvane_net_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    testing::FakeEndpoint endpoint;
    model::TraceLog memo;
    SendingSequences sequences(endpoint, memo, [] { return std::vector<std::string>{"10.66.1.1"}; });
    ScanRepeats repeats(sequences);
    std::string token;
    sequences.SendScanBroadcast(token, 6666);

    repeats.Start(milliseconds(1000));
    EXPECT_TRUE(repeats.Running());
    QEventLoop loop;
    QTimer::singleShot(milliseconds(800), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(endpoint.sent.size(), 2u) << "the copy at half a second";
    EXPECT_FALSE(repeats.Running());

    // A wait that holds every timer calls SendDue as it goes: the copies due by then go, as one.
    repeats.Start(milliseconds(3000));
    repeats.SendDue();
    EXPECT_EQ(endpoint.sent.size(), 2u) << "a copy before its time";
    QThread::msleep(1600);
    repeats.SendDue();
    EXPECT_EQ(endpoint.sent.size(), 3u);

    repeats.Stop();
    const std::size_t sent = endpoint.sent.size();
    repeats.SendDue();
    EXPECT_EQ(endpoint.sent.size(), sent) << "a copy after the search was stopped";
    for (const auto& copy : endpoint.sent) {
        EXPECT_EQ(copy.bytes, endpoint.sent.front().bytes);
        EXPECT_EQ(copy.from.ip, "10.66.1.1");
    }
}

}  // namespace
}  // namespace corvane::net
