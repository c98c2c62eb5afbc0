// wake's magic packet again while it waits: on the search's schedule, then every few seconds.
#include <gtest/gtest.h>

#include "cli/WakeRepeats.h"
#include "support/VirtualClock.h"

namespace corvane::cli {
namespace {

using std::chrono::milliseconds;

struct ScheduleCase {
    const char* what;
    milliseconds wait;
    std::vector<milliseconds> times;
};

TEST(WakeRepeatsTest, ThePacketGoesAgainOnTheSearchsScheduleThenEveryFewSeconds) {
    const std::vector<ScheduleCase> cases = {
        {"a wait shorter than the first repeat", milliseconds(400), {}},
        {"a short wait", milliseconds(3000), {milliseconds(500), milliseconds(1500)}},
        {"a repeat at the wait's end is not sent",
         milliseconds(3500),
         {milliseconds(500), milliseconds(1500)}},
        {"up to the interval of the long wait",
         milliseconds(8000),
         {milliseconds(500), milliseconds(1500), milliseconds(3500), milliseconds(7500)}},
        {"then every four seconds",
         milliseconds(20000),
         {milliseconds(500), milliseconds(1500), milliseconds(3500), milliseconds(7500), milliseconds(11500),
          milliseconds(15500), milliseconds(19500)}},
    };
    for (const ScheduleCase& row : cases) {
        EXPECT_EQ(WakeRepeats::Schedule(row.wait), row.times) << row.what;
    }
    // Two minutes: never longer than the period between two packets.
    const std::vector<milliseconds> longWait = WakeRepeats::Schedule(milliseconds(120000));
    for (std::size_t index = 1; index < longWait.size(); ++index) {
        EXPECT_LE(longWait[index] - longWait[index - 1], WakeRepeats::LongWaitPeriod) << index;
    }
    EXPECT_EQ(longWait.back(), milliseconds(119500));
}

TEST(WakeRepeatsTest, ThePacketGoesAtItsTimesAndWhatAHeldLoopMadeLateGoesOnce) {
    testing::VirtualClock clock;
    std::vector<milliseconds> sent;
    WakeRepeats repeats([&] { sent.push_back(clock.Now()); }, clock);
    repeats.Start(milliseconds(20000));
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(sent, (std::vector<milliseconds>{milliseconds(500), milliseconds(1500), milliseconds(3500)}));
    // Held past 7.5 s and 11.5 s: one packet when the loop runs again, then the rest on time.
    clock.Sleep(milliseconds(7000));
    clock.Advance(milliseconds(8000));
    EXPECT_EQ(sent,
              (std::vector<milliseconds>{milliseconds(500), milliseconds(1500), milliseconds(3500),
                                         milliseconds(12000), milliseconds(15500), milliseconds(19500)}));
}

}  // namespace
}  // namespace corvane::cli
