#include "net/ScanRepeats.h"

#include <utility>

namespace corvane::net {
namespace {

constexpr std::chrono::milliseconds FirstCopy{500};
// Devices answer within a few hundred milliseconds; a copy later than this before the end is no use.
constexpr std::chrono::milliseconds AnswerTime{500};

}  // namespace

ScanRepeats::ScanRepeats(std::function<void()> sendCopy, Clock& clock)
    : sendCopy_(std::move(sendCopy)), clock_(clock), alarm_(clock.NewAlarm([this] { SendDue(); })) {}

std::vector<std::chrono::milliseconds> ScanRepeats::Schedule(std::chrono::milliseconds listening) {
    std::vector<std::chrono::milliseconds> times;
    std::chrono::milliseconds interval = FirstCopy;
    for (std::chrono::milliseconds at = FirstCopy; at + AnswerTime <= listening; at += interval) {
        times.push_back(at);
        interval = times.size() == 1 ? std::chrono::milliseconds(1000) : interval * 2;
    }
    return times;
}

void ScanRepeats::Start(std::chrono::milliseconds listening) {
    due_ = Schedule(listening);
    next_ = 0;
    started_ = clock_.Now();
    Arm();
}

void ScanRepeats::Stop() {
    alarm_->Cancel();
    due_.clear();
    next_ = 0;
}

void ScanRepeats::SendDue() {
    if (!Running()) {
        return;
    }
    const std::chrono::milliseconds elapsed = clock_.Now() - started_;
    bool due = false;
    // Copies that a held wait made late go as one: the devices would answer each alike.
    while (Running() && due_[next_] <= elapsed) {
        ++next_;
        due = true;
    }
    if (due) {
        sendCopy_();
    }
    Arm();
}

void ScanRepeats::Arm() {
    alarm_->Cancel();
    if (Running()) {
        alarm_->RingAt(started_ + due_[next_]);
    }
}

}  // namespace corvane::net
