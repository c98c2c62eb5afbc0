#pragma once

#include <optional>
#include <string_view>

#include "model/DeviceTable.h"
#include "protocol/ReplyView.h"

namespace corvane::protocol {

// Applies the records of an accepted reply's record part, in order, to the device list, the detail
// fields, the folder rows and the device table. Detail records act on the selected device; with
// applyDetailRecords false (or no selection) they are skipped whole while DEVICE records still apply.
// Returns false when the reply was given up at a missing element: a DEVICE record without element 1,
// or a LAN or WAN value without a second sub-field. What was applied before stays applied. A new device
// or folder over its bound (ReplyView.h) is dropped and reported to the view.
bool ParseReplyRecords(std::string_view recordPart, ReplyView& view, model::DeviceTable& devices,
                       bool applyDetailRecords = true);

// Whether the record part's first DEVICE record (before an end element) names a device that devices
// already lists: the answer repeats one taken before.
bool NamesListedDevice(std::string_view recordPart, const model::DeviceTable& devices);

// The device that the record part's first DEVICE record (before an end element) would list: its name
// and its address, element 1; none when it has no DEVICE record or no element 1.
struct ListedDevice {
    std::string_view name;
    std::string_view address;
};
std::optional<ListedDevice> DeviceToList(std::string_view recordPart);

}  // namespace corvane::protocol
