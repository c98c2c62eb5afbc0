#pragma once

#include <QString>

#include "cli/memory/KnownDevices.h"

namespace corvane::cli {

// scan's first column: "new" for a device never heard before, "moved" for one whose MAC was remembered
// at another address, "-" for one seen before; as wide as the longest of them.
QString MarkOf(const memory::Recognition& recognition);
QString MarkedRow(const QString& mark, const QString& row);

// What follows a moved device's name: " (moved from 192.168.1.20)"; nothing for any other.
QString MovedNote(const memory::Recognition& recognition);

}  // namespace corvane::cli
