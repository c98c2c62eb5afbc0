#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "cli/memory/KnownDevices.h"

namespace corvane::cli::memory {

// How many new devices a run may still add: at most perWindow in an hour, so that a run of minutes adds
// at most that many, and a watch that runs for weeks still remembers the devices of each hour.
class NewcomerAllowance {
  public:
    static constexpr std::int64_t Window = 3600;  // seconds

    explicit NewcomerAllowance(std::size_t perWindow = KnownDevices::NewPerRun) : perWindow_(perWindow) {}

    // Whether one more may be added at now (seconds since the epoch).
    bool MayAdd(std::int64_t now) {
        Roll(now);
        return added_ < perWindow_;
    }
    void Take() { ++added_; }
    // Those added but trimmed again at once.
    void GiveBack(std::size_t count) { added_ -= std::min(count, added_); }
    std::size_t Added(std::int64_t now) {
        Roll(now);
        return added_;
    }
    // True the first time it is asked in a window: what was left out is told once in each.
    bool FirstTelling(std::int64_t now) {
        Roll(now);
        return !std::exchange(told_, true);
    }

  private:
    void Roll(std::int64_t now) {
        // A clock set back begins a window too, rather than holding every newcomer out until it is
        // where it was.
        if (!started_ || now - start_ >= Window || now < start_) {
            started_ = true;
            start_ = now;
            added_ = 0;
            told_ = false;
        }
    }

    std::size_t perWindow_;
    bool started_ = false;
    std::int64_t start_ = 0;
    std::size_t added_ = 0;
    bool told_ = false;
};

}  // namespace corvane::cli::memory
