#include "cli/WakeRepeats.h"

#include <utility>

#include "net/ScanRepeats.h"

namespace corvane::cli {

WakeRepeats::WakeRepeats(std::function<void()> sendAgain, net::Clock& clock)
    : sendAgain_(std::move(sendAgain)), clock_(clock), alarm_(clock.NewAlarm([this] {
          ++next_;
          sendAgain_();
          Arm();
      })) {}

std::vector<std::chrono::milliseconds> WakeRepeats::Schedule(std::chrono::milliseconds wait) {
    std::vector<std::chrono::milliseconds> times;
    // The search's copies as they would go in a search of the whole wait, while they come often enough.
    for (const std::chrono::milliseconds at : net::ScanRepeats::Schedule(wait + wait)) {
        if (at >= wait || (!times.empty() && at - times.back() > LongWaitPeriod)) {
            break;
        }
        times.push_back(at);
    }
    for (std::chrono::milliseconds at = times.empty() ? LongWaitPeriod : times.back() + LongWaitPeriod;
         at < wait; at += LongWaitPeriod) {
        times.push_back(at);
    }
    return times;
}

void WakeRepeats::Start(std::chrono::milliseconds wait) {
    due_ = Schedule(wait);
    next_ = 0;
    started_ = clock_.Now();
    Arm();
}

void WakeRepeats::Arm() {
    if (next_ < due_.size()) {
        alarm_->RingAt(started_ + due_[next_]);
    }
}

}  // namespace corvane::cli
