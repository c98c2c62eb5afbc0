#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "net/Clock.h"

namespace corvane::testing {

// A clock that moves only when a test moves it: Advance rings every alarm that falls due on the way,
// in the order of their times, each at its own time. Sleep moves the time without ringing anything,
// as a thread that is held handles no timer; what fell due rings at the next Advance.
class VirtualClock : public net::Clock {
  public:
    std::chrono::milliseconds Now() const override { return now_; }
    void Sleep(std::chrono::milliseconds time) override {
        now_ += time;
        slept_ += time;
    }
    std::unique_ptr<Alarm> NewAlarm(std::function<void()> ring) override {
        return std::make_unique<VirtualAlarm>(*this, std::move(ring));
    }

    void Advance(std::chrono::milliseconds time) {
        const std::chrono::milliseconds end = now_ + time;
        while (VirtualAlarm* next = NextDue(end)) {
            now_ = std::max(now_, next->at);
            next->set = false;
            next->ring();
        }
        now_ = std::max(now_, end);
    }
    // Rings what is due by now.
    void RingDue() { Advance(std::chrono::milliseconds(0)); }
    // How long Sleep has held the thread, in all.
    std::chrono::milliseconds Slept() const { return slept_; }

  private:
    struct VirtualAlarm : Alarm {
        VirtualAlarm(VirtualClock& owner, std::function<void()> ringing)
            : clock(owner), ring(std::move(ringing)) {
            clock.alarms_.push_back(this);
        }
        ~VirtualAlarm() override { std::erase(clock.alarms_, this); }
        void RingAt(std::chrono::milliseconds time) override {
            at = time;
            set = true;
            order = ++clock.armed_;
        }
        void Cancel() override { set = false; }
        bool Set() const override { return set; }

        VirtualClock& clock;
        std::function<void()> ring;
        std::chrono::milliseconds at{0};
        bool set = false;
        unsigned long order = 0;  // alarms due at one time ring in the order they were set
    };

    VirtualAlarm* NextDue(std::chrono::milliseconds end) const {
        VirtualAlarm* next = nullptr;
        for (VirtualAlarm* alarm : alarms_) {
            if (alarm->set && alarm->at <= end &&
                (next == nullptr || alarm->at < next->at ||
                 (alarm->at == next->at && alarm->order < next->order))) {
                next = alarm;
            }
        }
        return next;
    }

    std::chrono::milliseconds now_{0};
    std::chrono::milliseconds slept_{0};
    unsigned long armed_ = 0;
    std::vector<VirtualAlarm*> alarms_;
};

}  // namespace corvane::testing
