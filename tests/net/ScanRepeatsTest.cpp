// When the copies of a search's request go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <chrono>
#include <string>
#include <vector>

#include "net/ScanRepeats.h"
#include "support/VirtualClock.h"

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

// On the system's clock: the copy at half a second goes by itself, once the event loop gets to it.
TEST(ScanRepeatsTest, ACopyGoesOnItsOwnAtItsRealTime) {
    int argc = 1;
    char name[] = "corvane_net_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    int copies = 0;
    QEventLoop loop;
    ScanRepeats repeats([&] {
        ++copies;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();

    repeats.Start(milliseconds(1000));
    loop.exec();

    EXPECT_EQ(copies, 1);
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_FALSE(repeats.Running());
}

TEST(ScanRepeatsTest, CopiesGoUntilStoppedAndWhatAHeldWaitMadeLateGoesAtOnce) {
    testing::VirtualClock clock;
    std::vector<milliseconds> copies;
    ScanRepeats repeats([&] { copies.push_back(clock.Now()); }, clock);

    repeats.Start(milliseconds(10100));
    clock.Advance(milliseconds(2000));
    EXPECT_EQ(copies, (std::vector<milliseconds>{milliseconds(500), milliseconds(1500)}));

    // A wait that holds every timer calls SendDue as it goes: the copies due by then go, as one.
    clock.Sleep(milliseconds(1000));
    repeats.SendDue();
    EXPECT_EQ(copies.size(), 2u) << "a copy before its time";
    clock.Sleep(milliseconds(5000));
    repeats.SendDue();
    EXPECT_EQ(copies.size(), 3u) << "the copies at 3.5 and 7.5 s, late, go as one";
    EXPECT_FALSE(repeats.Running());

    repeats.Start(milliseconds(3000));
    repeats.Stop();
    clock.Advance(milliseconds(5000));
    repeats.SendDue();
    EXPECT_EQ(copies.size(), 3u) << "a copy after the search was stopped";
}

}  // namespace
}  // namespace corvane::net
