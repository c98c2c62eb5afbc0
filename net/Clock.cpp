#include "net/Clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace corvane::net {
namespace {

class SystemAlarm : public Clock::Alarm {
  public:
    SystemAlarm(const Clock& clock, std::function<void()> ring) : clock_(clock) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [ring = std::move(ring)] { ring(); });
    }
    void RingAt(std::chrono::milliseconds at) override {
        timer_.start(std::max(std::chrono::milliseconds(0), at - clock_.Now()));
    }
    void Cancel() override { timer_.stop(); }
    bool Set() const override { return timer_.isActive(); }

  private:
    const Clock& clock_;
    QTimer timer_;
};

class SteadyClock : public Clock {
  public:
    SteadyClock() { started_.start(); }
    std::chrono::milliseconds Now() const override { return std::chrono::milliseconds(started_.elapsed()); }
    void Sleep(std::chrono::milliseconds time) override {
        QThread::msleep(static_cast<unsigned long>(std::max<std::int64_t>(0, time.count())));
    }
    std::unique_ptr<Alarm> NewAlarm(std::function<void()> ring) override {
        return std::make_unique<SystemAlarm>(*this, std::move(ring));
    }

  private:
    QElapsedTimer started_;
};

}  // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

ClockTimer::ClockTimer(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), alarm_(clock.NewAlarm([this] { Ring(); })) {}

ClockTimer::~ClockTimer() = default;

bool ClockTimer::isActive() const {
    return alarm_->Set();
}

void ClockTimer::start() {
    due_ = clock_.Now() + interval_;
    alarm_->RingAt(due_);
}

void ClockTimer::stop() {
    alarm_->Cancel();
}

void ClockTimer::Ring() {
    // Armed before the tick is told, so that a handler which stops the timer stops it for good.
    due_ += interval_;
    if (const std::chrono::milliseconds now = clock_.Now(); due_ < now) {
        due_ = now + interval_;  // ticks missed while the thread was held are not made up
    }
    alarm_->RingAt(due_);
    emit timeout();
}

}  // namespace corvane::net
