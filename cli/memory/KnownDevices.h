#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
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
    // most this many (a watch, this many an hour), and only a device whose details answered may push
    // out one remembered before it (see Trim).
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
    // An entry heard over less than this many seconds was heard in one run only, as a flood's are.
    static constexpr std::int64_t OneRunSpan = 600;
    // What a Trim took out: of the entries added since the ones remembered before, and of those.
    struct Trimmed {
        std::size_t added = 0;
        std::size_t remembered = 0;
    };
    // Keeps the bound. The entries added since the ones remembered before go first, except those whose
    // MAC is in answered (a details answer gave it): those go only after the remembered entries without
    // a MAC heard in one run only, the newest of which go first (a flood's are the newest). A remembered
    // entry with a MAC, or heard in more than one run, goes only when those before it are not enough, the
    // ones without a MAC and heard longest ago first.
    Trimmed Trim(std::size_t bound = Bound, const std::set<std::string>& answered = {});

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
