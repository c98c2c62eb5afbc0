#include "net/ScanRepeats.h"

#include <utility>

namespace corvane::net {
namespace {

constexpr std::chrono::milliseconds FirstCopy{500};
// Devices answer within a few hundred milliseconds; a copy later than this before the end is no use.
constexpr std::chrono::milliseconds AnswerTime{500};

}  // namespace

ScanRepeats::ScanRepeats(std::function<void()> sendCopy, Clock& clock)
    : copies_(std::move(sendCopy), clock) {}

std::vector<std::chrono::milliseconds> ScanRepeats::Schedule(std::chrono::milliseconds listening) {
    std::vector<std::chrono::milliseconds> times;
    std::chrono::milliseconds interval = FirstCopy;
    for (std::chrono::milliseconds at = FirstCopy; at + AnswerTime <= listening; at += interval) {
        times.push_back(at);
        interval = times.size() == 1 ? std::chrono::milliseconds(1000) : interval * 2;
    }
    return times;
}

}  // namespace corvane::net
