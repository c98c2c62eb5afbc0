#include "cli/DeviceWatch.h"

#include <algorithm>

namespace corvane::cli {

const char* WatchEventName(WatchEvent::Kind kind) {
    switch (kind) {
        case WatchEvent::Kind::Added:
            return "added";
        case WatchEvent::Kind::Changed:
            return "changed";
        case WatchEvent::Kind::Removed:
            break;
    }
    return "removed";
}

void DeviceWatch::BeginSearch() {
    for (Known& entry : known_) {
        entry.answered = false;
    }
}

std::optional<WatchEvent> DeviceWatch::Answered(const model::TDeviceInfo& device) {
    auto same = std::find_if(known_.begin(), known_.end(),
                             [&](const Known& entry) { return entry.device.Address == device.Address; });
    if (same == known_.end()) {
        same = std::find_if(known_.begin(), known_.end(), [&](const Known& entry) {
            return !entry.answered && entry.device.Name == device.Name;
        });
    }
    if (same == known_.end()) {
        known_.push_back({device, 0, true});
        return WatchEvent{WatchEvent::Kind::Added, device, std::nullopt};
    }
    same->missed = 0;
    if (same->answered) {
        return std::nullopt;
    }
    same->answered = true;
    if (same->device.Address == device.Address && same->device.Name == device.Name) {
        return std::nullopt;
    }
    WatchEvent changed{WatchEvent::Kind::Changed, device, same->device};
    same->device = device;
    return changed;
}

std::vector<WatchEvent> DeviceWatch::EndSearch() {
    std::vector<WatchEvent> gone;
    for (Known& entry : known_) {
        if (!entry.answered && ++entry.missed >= SearchesMissedWhenGone) {
            gone.push_back({WatchEvent::Kind::Removed, entry.device, std::nullopt});
        }
    }
    std::erase_if(known_, [](const Known& entry) { return entry.missed >= SearchesMissedWhenGone; });
    return gone;
}

}  // namespace corvane::cli
