#pragma once

#include <optional>
#include <vector>

#include "model/DeviceInfo.h"

namespace corvane::cli {

// What a search of corvane-cli watch saw change since the searches before it.
struct WatchEvent {
    enum class Kind { Added, Changed, Removed };
    Kind kind;
    model::TDeviceInfo device;
    // For Changed: the device as it was known before.
    std::optional<model::TDeviceInfo> previous;
};

// "added", "changed" or "removed": the word that watch prints for kind, in text and JSON alike.
const char* WatchEventName(WatchEvent::Kind kind);

// The devices that a run of searches has seen. A device is the same from one search to the next when it
// answers from the same address, or, failing that, under the same name as a device that has not
// answered this search: then it has changed. One that misses two searches in a row has left.
class DeviceWatch {
  public:
    static constexpr int SearchesMissedWhenGone = 2;

    void BeginSearch();
    // A device answered the search that is under way; the event it makes, if any.
    std::optional<WatchEvent> Answered(const model::TDeviceInfo& device);
    // The search is over: the devices that have now missed two searches in a row, in the order seen.
    std::vector<WatchEvent> EndSearch();

  private:
    struct Known {
        model::TDeviceInfo device;
        int missed = 0;
        bool answered = false;  // this search
    };
    std::vector<Known> known_;
};

}  // namespace corvane::cli
