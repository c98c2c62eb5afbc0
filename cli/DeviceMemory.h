#pragma once

#include <string>
#include <vector>

#include "cli/Interfaces.h"
#include "cli/memory/KnownStore.h"
#include "model/DeviceInfo.h"
#include "net/LocalAddresses.h"
#include "net/NeighbourTable.h"

namespace corvane::cli {

// What corvane-cli remembers across runs, as one command uses it: the devices remembered when it began,
// and those it heard, added to the file when it is done. Trouble with the file is told once on standard
// error and never keeps the command from its work or changes its exit status.
class DeviceMemory {
  public:
    // The memory of $XDG_STATE_HOME (or ~/.local/state), read now.
    DeviceMemory();
    explicit DeviceMemory(std::string folder);

    // What was remembered, with what this run has heard since taken in.
    const memory::KnownDevices& Known() const { return known_; }

    // A device heard now through the interface that leads to it (of up, the interfaces of this host);
    // target is what reached it when it is beyond a router. Its MAC is the LAN MAC it sent, else the
    // neighbour table's for a device on the interface's own subnet. Returns what it was to the memory.
    memory::Recognition Heard(const model::TDeviceInfo& device, const std::vector<net::Ipv4Interface>& up,
                              const std::string& target = {});
    // The same for a device whose MAC the caller knows (the one it woke).
    memory::Recognition Heard(memory::KnownDevice device);

    // Adds what was heard to the file, or applies change to it (forget); false, after the one warning,
    // when it could not be written.
    bool Save();
    bool Save(const std::function<void(memory::KnownDevices&)>& change);

  private:
    void Warn(const std::vector<std::string>& warnings);

    memory::KnownStore store_;
    memory::KnownDevices known_;
    std::vector<memory::KnownDevice> heard_;
    std::vector<net::Neighbour> neighbours_;
    bool neighboursRead_ = false;
    bool warned_ = false;
};

// Remembers the device whose details were asked, with the LAN MAC its answer gave.
void RememberDetails(const model::TDeviceInfo& details);

// How a DEVICE typed on the command line matches a remembered name: as the device sent it, or as
// corvane-cli shows it with its escapes.
memory::KnownDevices::NameMatch NameMatching(const QString& typed);
// The remembered devices that typed names, as Named finds them; when there are several, a UsageError
// that lists them by address and MAC, so the user can name one.
std::vector<const memory::KnownDevice*> NamedOnce(const memory::KnownDevices& known, const QString& typed);

// Whether address is on the subnet of one of the interfaces: reached without a router.
bool OnLocalSubnet(const std::string& address, const std::vector<net::Ipv4Interface>& up);

}  // namespace corvane::cli
