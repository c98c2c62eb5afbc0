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

// The devices remembered, one entry each: keyed by the LAN MAC where it is known, else by address and
// name together (two devices of one name at two addresses are two devices).
class KnownDevices {
  public:
    static constexpr std::size_t Bound = 4096;

    KnownDevices() = default;
    explicit KnownDevices(std::vector<KnownDevice> entries) : entries_(std::move(entries)) {}

    // Takes in a device heard now (its firstSeen and lastSeen the time it was heard): a new entry, or the
    // entry it is, brought up to date. An entry without a MAC at the same address under the same name is
    // the same device; once its MAC is learnt, the two become one. A sighting without a name (the details
    // of an address) keeps the name remembered.
    Recognition Merge(const KnownDevice& heard);
    // Keeps the bound: the entries heard longest ago go first.
    void Trim(std::size_t bound = Bound);

    // Tells whether a remembered name is the one typed; the front end knows how it shows names.
    using NameMatch = std::function<bool(const std::string& name)>;
    // The entries that typed names: by their MAC (in any form protocol::ParseMacAddress takes), their
    // address, or else their name.
    std::vector<const KnownDevice*> Named(const std::string& typed, const NameMatch& nameMatches) const;
    // Removes the entries that match as Named does; how many went.
    std::size_t Forget(const std::string& typed, const NameMatch& nameMatches);
    void Clear() { entries_.clear(); }

    // Newest first; of two heard at the same second, the one remembered first.
    std::vector<KnownDevice> NewestFirst() const;
    // The addresses of the devices beyond a router, to search at again; each once.
    std::vector<std::string> AddressesBeyondRouters() const;

    const std::vector<KnownDevice>& Entries() const { return entries_; }

  private:
    std::vector<KnownDevice> entries_;
};

}  // namespace corvane::cli::memory
