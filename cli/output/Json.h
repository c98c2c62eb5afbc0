#pragma once

#include <cstddef>

#include <QDateTime>

#include "cli/DeviceWatch.h"
#include "cli/Interfaces.h"
#include "cli/memory/KnownDevice.h"
#include "cli/memory/KnownDevices.h"
#include "cli/output/JsonValue.h"
#include "model/DeviceInfo.h"

namespace corvane::cli {

// The documented JSON shapes, their keys in the documented order. Device texts are decoded as the window
// decodes them (UTF-8, else GB18030) and written as UTF-8 strings. Every text that is empty or unknown
// is null (a device named by its address, a record the device did not send, no route to the device);
// folders is [] for a device that shares none.

// One line of scan's stream for each device as it answers:
// {"type": "device", "name", "address", "interface", "local_address", "new", "moved_from"}: new is true
// for a device never heard before, moved_from the address a device of its MAC was remembered at (else
// null).
JsonValue FoundDeviceJson(const model::TDeviceInfo& device, const ReachedThrough& through,
                          const memory::Recognition& recognition = {memory::Recognition::Kind::Seen, {}});

// The last line of scan's stream: {"type": "summary", "devices": N}.
JsonValue ScanSummaryJson(std::size_t devices);

// One line of watch's stream for each event: {"event": "added" | "changed" | "removed", "time", "name",
// "address", "interface", "local_address", "previous": {"name", "address"}}; previous is null but for
// "changed". time is the local time with its offset from UTC, ISO 8601 to the second.
JsonValue WatchEventJson(const WatchEvent& event, const QDateTime& time, const ReachedThrough& through);

// {"name", "address", "lan": {"ip", "mac"}, "wan": {"ip", "mac"}, "access", "folders": [{"name",
// "space", "free"}]}: the details of one device.
JsonValue DetailsJson(const model::TDeviceInfo& device);

// One element of known's array for each remembered device, newest first: {"name", "address",
// "interface", "target", "mac", "first_seen", "last_seen"}; target is what reached a device beyond a
// router (null on a local subnet), the times are local, as watch's are.
JsonValue KnownDeviceJson(const memory::KnownDevice& device);

}  // namespace corvane::cli
