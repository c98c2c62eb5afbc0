#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "net/Clock.h"

namespace corvane::net {

// Sends a search's SCAN again, with its token, while the search listens. Wi-Fi sends a broadcast once,
// unacknowledged, at its lowest rate: with the copies, a device is missed only when every one is lost.
// Devices answer each copy; the device table lists a device once all the same.
class ScanRepeats {
  public:
    // sendCopy sends the search's request once more, by the ways the search chose.
    explicit ScanRepeats(std::function<void()> sendCopy, Clock& clock = SystemClock());
    ScanRepeats(const ScanRepeats&) = delete;
    ScanRepeats& operator=(const ScanRepeats&) = delete;

    // When the copies go, counted from the first send, for a search that listens that long: at 0.5 s,
    // then at doubling intervals (1.5 s, 3.5 s, 7.5 s, ...), each while its answers still have time to
    // come before the listening ends.
    static std::vector<std::chrono::milliseconds> Schedule(std::chrono::milliseconds listening);

    // Starts the copies of the scan just sent; a running schedule is replaced.
    void Start(std::chrono::milliseconds listening);
    void Stop();
    bool Running() const { return next_ < due_.size(); }
    // Sends every copy that is due by now. The timer does so by itself; a wait that holds timers calls
    // this as it goes.
    void SendDue();

  private:
    void Arm();

    std::function<void()> sendCopy_;
    Clock& clock_;
    std::unique_ptr<Clock::Alarm> alarm_;
    std::chrono::milliseconds started_{0};
    std::vector<std::chrono::milliseconds> due_;
    std::size_t next_ = 0;
};

}  // namespace corvane::net
