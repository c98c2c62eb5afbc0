#include "cli/WakeRepeats.h"

#include <utility>

#include "net/ScanRepeats.h"

namespace corvane::cli {

WakeRepeats::WakeRepeats(std::function<void()> sendAgain, net::Clock& clock)
    : repeats_(std::move(sendAgain), clock) {}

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

}  // namespace corvane::cli
