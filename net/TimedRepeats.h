#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "net/Clock.h"

namespace corvane::net {

// Sends something again at set times after it first went, on a clock: a search's SCAN, wake's magic
// packet. One alarm, always set for the next time due.
class TimedRepeats {
  public:
    explicit TimedRepeats(std::function<void()> sendAgain, Clock& clock = SystemClock());
    TimedRepeats(const TimedRepeats&) = delete;
    TimedRepeats& operator=(const TimedRepeats&) = delete;

    // Starts over from now: a send at each of times (rising), counted from now.
    void Start(std::vector<std::chrono::milliseconds> times);
    void Stop();
    bool Running() const { return next_ < due_.size(); }
    // Sends once if any time is due by now. The alarm does so by itself; a wait that holds timers calls
    // this as it goes. Times that a held wait made late go as one send: what is sent again is answered
    // alike however often it comes.
    void SendDue();

  private:
    void Arm();

    std::function<void()> sendAgain_;
    Clock& clock_;
    std::unique_ptr<Clock::Alarm> alarm_;
    std::chrono::milliseconds started_{0};
    std::vector<std::chrono::milliseconds> due_;
    std::size_t next_ = 0;
};

}  // namespace corvane::net
