#include "net/TimedRepeats.h"

#include <utility>

namespace corvane::net {

TimedRepeats::TimedRepeats(std::function<void()> sendAgain, Clock& clock)
    : sendAgain_(std::move(sendAgain)), clock_(clock), alarm_(clock.NewAlarm([this] { SendDue(); })) {}

void TimedRepeats::Start(std::vector<std::chrono::milliseconds> times) {
    due_ = std::move(times);
    next_ = 0;
    started_ = clock_.Now();
    Arm();
}

void TimedRepeats::Stop() {
    alarm_->Cancel();
    due_.clear();
    next_ = 0;
}

void TimedRepeats::SendDue() {
    if (!Running()) {
        return;
    }
    const std::chrono::milliseconds elapsed = clock_.Now() - started_;
    bool due = false;
    while (Running() && due_[next_] <= elapsed) {
        ++next_;
        due = true;
    }
    if (due) {
        sendAgain_();
    }
    Arm();
}

void TimedRepeats::Arm() {
    alarm_->Cancel();
    if (Running()) {
        alarm_->RingAt(started_ + due_[next_]);
    }
}

}  // namespace corvane::net
