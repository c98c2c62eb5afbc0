#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/Interfaces.h"
#include "cli/memory/KnownStore.h"
#include "cli/memory/NewcomerAllowance.h"
#include "model/DeviceInfo.h"
#include "net/LocalAddresses.h"
#include "net/NeighbourTable.h"

namespace corvane::cli {

// What corvane-cli remembers across runs, as one command uses it: the devices remembered when it began,
// and those it heard, added to the file when it is done. Trouble with the file is told once on standard
// error and never keeps the command from its work or changes its exit status. A file that could not be
// read when the run began is never written in it.
class DeviceMemory {
  public:
    // The memory of $XDG_STATE_HOME (or ~/.local/state), read now.
    DeviceMemory();
    explicit DeviceMemory(std::string folder);

    // What was remembered, with what this run has heard since taken in.
    const memory::KnownDevices& Known() const { return known_; }
    // Whether the file was there and could not be read (told in the one warning): Known() then holds
    // only what this run heard, and saying that a device is not remembered would be untrue.
    bool Unread() const { return unread_; }

    // A device heard now through the interface that leads to it (of up, the interfaces of this host);
    // target is what reached it when it is beyond a router. Its MAC is the LAN MAC it sent, else the
    // neighbour table's for a device on the interface's own subnet, whose MAC is kept beside the one it
    // sent as its link MAC; an answer sent from another address than the one it names gets no link MAC.
    // Returns what it was to the memory.
    memory::Recognition Heard(const model::TDeviceInfo& device, const std::vector<net::Ipv4Interface>& up,
                              const std::string& target = {});
    // The neighbour table's MAC for a device at address on the interface's own subnet; empty when it
    // has none of the device's own.
    std::string LinkMac(const std::string& address, const std::string& interfaceName,
                        const std::vector<net::Ipv4Interface>& up);

    // Adds what was heard to the file, or applies change to it (forget); false, after the one warning,
    // when it could not be written. A run adds at most KnownDevices::NewPerRun devices an hour; a new
    // device pushes out one remembered before only when its details answered and the memory is full,
    // and then only one without a MAC heard in one run only. Warnings tell how many were left out (once
    // an hour) and how many made room.
    bool Save();
    bool Save(const std::function<void(memory::KnownDevices&)>& change);

  private:
    void Warn(const std::vector<std::string>& warnings);
    void TellLeftOut(std::size_t leftOut, bool full, std::int64_t now);
    void TellMadeRoom(std::size_t gone);

    memory::KnownStore store_;
    memory::KnownDevices known_;
    std::vector<memory::KnownDevice> heard_;
    std::vector<net::Neighbour> neighbours_;
    bool neighboursRead_ = false;
    bool warned_ = false;
    bool unread_ = false;  // the file was there and could not be read
    memory::NewcomerAllowance allowance_;
    std::set<std::string> answered_;  // the LAN MACs details answers reported this run
};

// Remembers the device whose details were asked, with the LAN MAC its answer gave.
void RememberDetails(const model::TDeviceInfo& details);

// How a DEVICE typed on the command line matches a remembered name, as details matches the names of the
// devices that answer (NamesDeviceText): in the case typed, or in any case.
memory::KnownDevices::NameMatch NameMatching(const QString& typed, Qt::CaseSensitivity sensitivity);
// The remembered devices that typed names, as Named finds them: by MAC or address, else by name in the
// case typed, else in any case. When there are several, a UsageError that lists them by address and
// MAC, so the user can name one.
std::vector<const memory::KnownDevice*> NamedOnce(const memory::KnownDevices& known, const QString& typed);
// Forgets the remembered devices that typed names, as NamedOnce finds them; how many went.
std::size_t ForgetNamed(memory::KnownDevices& known, const QString& typed);

// Whether address is on the subnet of one of the interfaces: reached without a router.
bool OnLocalSubnet(const std::string& address, const std::vector<net::Ipv4Interface>& up);

}  // namespace corvane::cli
