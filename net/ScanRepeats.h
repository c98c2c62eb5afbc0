#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "net/Clock.h"
#include "net/TimedRepeats.h"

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
    void Start(std::chrono::milliseconds listening) { copies_.Start(Schedule(listening)); }
    void Stop() { copies_.Stop(); }
    bool Running() const { return copies_.Running(); }
    // Sends every copy that is due by now, as one (TimedRepeats::SendDue). The timer does so by itself;
    // a wait that holds timers calls this as it goes.
    void SendDue() { copies_.SendDue(); }

  private:
    TimedRepeats copies_;
};

}  // namespace corvane::net
