#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "net/Clock.h"
#include "net/TimedRepeats.h"

namespace corvane::cli {

// Sends wake's magic packet again while it waits: like a broadcast SCAN, it goes once, unacknowledged,
// and Wi-Fi loses one in ten.
class WakeRepeats {
  public:
    // In a long wait, a packet at least this often.
    static constexpr std::chrono::milliseconds LongWaitPeriod{4000};

    explicit WakeRepeats(std::function<void()> sendAgain, net::Clock& clock = net::SystemClock());

    // When the packet goes again, from the first send, within a wait that long: on the search's schedule
    // (0.5 s, 1.5 s, 3.5 s, doubling) until its interval reaches LongWaitPeriod, then every LongWaitPeriod.
    static std::vector<std::chrono::milliseconds> Schedule(std::chrono::milliseconds wait);

    // Starts the repeats of the packet just sent.
    void Start(std::chrono::milliseconds wait) { repeats_.Start(Schedule(wait)); }

  private:
    net::TimedRepeats repeats_;
};

}  // namespace corvane::cli
