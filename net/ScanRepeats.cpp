#include "net/ScanRepeats.h"

#include <algorithm>

namespace corvane::net {
namespace {

constexpr std::chrono::milliseconds FirstCopy{500};
// Devices answer within a few hundred milliseconds; a copy later than this before the end is no use.
constexpr std::chrono::milliseconds AnswerTime{500};

}  // namespace

ScanRepeats::ScanRepeats(SendingSequences& sequences) : sequences_(sequences) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { SendDue(); });
}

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
    clock_.start();
    Arm();
}

void ScanRepeats::Stop() {
    timer_.stop();
    due_.clear();
    next_ = 0;
}

void ScanRepeats::SendDue() {
    if (!Running()) {
        return;
    }
    const std::chrono::milliseconds elapsed{clock_.elapsed()};
    bool due = false;
    // Copies that a held wait made late go as one: the devices would answer each alike.
    while (Running() && due_[next_] <= elapsed) {
        ++next_;
        due = true;
    }
    if (due) {
        sequences_.RepeatScan();
    }
    Arm();
}

void ScanRepeats::Arm() {
    timer_.stop();
    if (Running()) {
        const std::chrono::milliseconds elapsed{clock_.elapsed()};
        timer_.start(std::max(std::chrono::milliseconds(0), due_[next_] - elapsed));
    }
}

}  // namespace corvane::net
