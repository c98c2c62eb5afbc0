#pragma once

#include <QJsonObject>

#include "cli/Devices.h"
#include "model/DeviceInfo.h"

namespace corvane::cli {

// The documented JSON shapes. Device texts are decoded as the window decodes them (UTF-8, else GB18030)
// and written as UTF-8 strings. The name of a device named by its address is null, and so are the
// interface and local address of a device that no route leads to.

// {"name", "address", "interface", "local_address"}: one device of a scan.
QJsonObject FoundDeviceJson(const model::TDeviceInfo& device, const ReachedThrough& through);

// {"name", "address", "lan": {"ip", "mac"}, "wan": {"ip", "mac"}, "access", "folders": [{"name",
// "space", "free"}]}: the details of one device.
QJsonObject DetailsJson(const model::TDeviceInfo& device);

// Writes a document to standard output.
void PrintJson(const QJsonObject& document);

}  // namespace corvane::cli
