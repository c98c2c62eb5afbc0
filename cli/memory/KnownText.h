#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/memory/KnownDevice.h"

namespace corvane::cli::memory {

// The memory's file: a first line that names the format and its version, then one line a device with
// its fields separated by tabs: MAC, address, interface, target, first seen, last seen, name, link MAC,
// sender. A byte below 0x20, DEL and % are written as %XX, so any name a device sends fits on its line.
// Files of version 1 (whose lines end at the name) and 2 (at the link MAC) are read as well.
std::string WriteKnownText(const std::vector<KnownDevice>& devices);

// What is wrong with a file that cannot be taken as the memory: "line 3: 6 fields, not 9".
class KnownTextError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
std::vector<KnownDevice> ReadKnownText(const std::string& text);

}  // namespace corvane::cli::memory
