#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/memory/KnownDevice.h"

namespace corvane::cli::memory {

// What a sighting was to the devices remembered before it.
struct Recognition {
    enum class Kind { New, Seen, Moved };
    Kind kind = Kind::New;
    std::string movedFrom;  // for Moved: the address the MAC was remembered at
};

// The devices remembered, one entry each: keyed by the LAN MAC where it is known (the one the device
// reported, else its link MAC), else by address and name together (two devices of one name at two
// addresses are two devices).
class KnownDevices {
  public:
    static constexpr std::size_t Bound = 4096;
    // Anyone who reads a search's token can answer it as thousands of invented devices: one run adds at
    // most this many, and never pushes out a device remembered before it.
    static constexpr std::size_t NewPerRun = 1024;

    KnownDevices() = default;
    // The entries remembered before this run.
    explicit KnownDevices(std::vector<KnownDevice> entries)
        : entries_(std::move(entries)), remembered_(entries_.size()) {}

    // Takes in a device heard now (its firstSeen and lastSeen the time it was heard): a new entry, or the
    // entry it is, brought up to date. An entry at the same address under the same name is the same
    // device unless a MAC tells them apart; a MAC that was only the link's gives way to the one the
    // device reports, and the entries of one device become one. A sighting without a name (the details
    // of an address) keeps the name remembered. Without mayAdd a new device is told but not added.
    Recognition Merge(const KnownDevice& heard, bool mayAdd = true);
    // Keeps the bound: the entries added since the ones remembered before go first, then those without a
    // MAC, then those heard longest ago. Returns how many of the added ones went.
    std::size_t Trim(std::size_t bound = Bound);

    // Tells whether a remembered name is the one typed; the front end knows how it shows names.
    using NameMatch = std::function<bool(const std::string& name)>;
    // The entries that typed names: by their MAC (in any form protocol::ParseMacAddress takes), their
    // address, or else their name; where no name matches, by inAnotherCase when it is given.
    std::vector<const KnownDevice*> Named(const std::string& typed, const NameMatch& nameMatches,
                                          const NameMatch& inAnotherCase = {}) const;
    // Removes the entries that match as Named does; how many went.
    std::size_t Forget(const std::string& typed, const NameMatch& nameMatches,
                       const NameMatch& inAnotherCase = {});
    void Clear() {
        entries_.clear();
        remembered_ = 0;
    }

    // Newest first; of two heard at the same second, the one remembered first.
    std::vector<KnownDevice> NewestFirst() const;
    // The addresses of the devices beyond a router, to search at again; each once.
    std::vector<std::string> AddressesBeyondRouters() const;

    const std::vector<KnownDevice>& Entries() const { return entries_; }

  private:
    // Folds entry other into entry into, which stays where the earlier of the two was.
    std::size_t Fold(std::size_t into, std::size_t other);
    // Clears the link MAC of owner from every other entry.
    void ReleaseLinkMac(std::size_t owner);

    std::vector<KnownDevice> entries_;
    // The entries remembered before this run lead; those added since follow them.
    std::size_t remembered_ = 0;
};

}  // namespace corvane::cli::memory
