#pragma once

#include <QString>

#include <vector>

#include "cli/memory/KnownDevice.h"
#include "cli/output/Terminal.h"
#include "model/DeviceInfo.h"

namespace corvane::cli {

// One row of scan's table, and the end of each of watch's: the address and the interface in columns wide
// enough for any dotted address and any interface name, so rows line up as they come, then the name.
QString DeviceRow(const QString& address, const QString& interfaceName, const QString& name);

// One row of watch's table: the time and the kind of event, then the device's row.
QString WatchRow(const QString& time, const QString& kind, const QString& address,
                 const QString& interfaceName, const QString& name);

// details' text: the device's addresses and its web page, then its folders in a table under a heading.
QString DetailsText(const model::TDeviceInfo& device, const Painter& painter);

// known's table of the remembered devices, under a heading: when each was last seen, its address, where
// it was heard, its MAC and its name.
QString KnownTable(const std::vector<memory::KnownDevice>& devices, const Painter& painter);

}  // namespace corvane::cli
