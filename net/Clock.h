#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane::net {

// Where a search's fixed waits get their time: the copies of its request, the pace of a sweep, the
// Refresh wait and the detail query's ticks. The system's clock runs them for real; tests put a clock of
// their own that moves only when told, so a wait of seconds costs them nothing.
class Clock {
  public:
    // A single-shot call on the event loop's thread, at a time on this clock.
    class Alarm {
      public:
        virtual ~Alarm() = default;
        // Replaces any time set before; a time already past rings as soon as the loop gets to it.
        virtual void RingAt(std::chrono::milliseconds at) = 0;
        virtual void Cancel() = 0;
        virtual bool Set() const = 0;
    };

    virtual ~Clock() = default;
    // Time since some fixed point; only differences mean anything.
    virtual std::chrono::milliseconds Now() const = 0;
    // Holds the calling thread for time, handling nothing meanwhile, as the Refresh wait does.
    virtual void Sleep(std::chrono::milliseconds time) = 0;
    virtual std::unique_ptr<Alarm> NewAlarm(std::function<void()> ring) = 0;
};

// The steady clock of the machine, its alarms Qt's precise timers: a coarse timer may ring 5 % early.
Clock& SystemClock();

// A repeating timer on a clock, in the shape of QTimer's that its users need. Each tick is due one
// interval after the one before it was due, so a tick that comes a little late does not push the later
// ones back; ticks missed while the thread was held are not made up, as with QTimer.
class ClockTimer : public QObject {
    Q_OBJECT
  public:
    explicit ClockTimer(Clock& clock, QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    int interval() const { return static_cast<int>(interval_.count()); }
    bool isSingleShot() const { return false; }
    bool isActive() const;
    // Starts ticking from now; a running timer starts over.
    void start();
    void stop();

  signals:
    void timeout();

  private:
    void Ring();

    Clock& clock_;
    std::chrono::milliseconds interval_{0};
    std::chrono::milliseconds due_{0};
    std::unique_ptr<Clock::Alarm> alarm_;
};

}  // namespace corvane::net
