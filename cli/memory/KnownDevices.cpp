#include "cli/memory/KnownDevices.h"

#include <algorithm>
#include <set>

#include "protocol/WakePacket.h"

namespace corvane::cli::memory {

Recognition KnownDevices::Merge(const KnownDevice& heard) {
    const auto sameMac = [&](const KnownDevice& entry) {
        return !heard.mac.empty() && entry.mac == heard.mac;
    };
    // Without a MAC of its own, a sighting is the entry at its address under its name, with a MAC or not;
    // with one, only an entry that has none yet may be it as well.
    // A sighting without a name (details of an address) is whatever device was heard there.
    const auto samePlace = [&](const KnownDevice& entry) {
        return entry.address == heard.address && (entry.name == heard.name || heard.name.empty()) &&
               (heard.mac.empty() || entry.mac.empty());
    };
    auto found = std::find_if(entries_.begin(), entries_.end(), sameMac);
    Recognition recognition;
    if (found != entries_.end()) {
        recognition.kind = Recognition::Kind::Seen;
        if (found->address != heard.address) {
            recognition = {Recognition::Kind::Moved, found->address};
        }
        // Its earlier sighting without a MAC is folded in.
        const auto before = std::find_if(entries_.begin(), entries_.end(), samePlace);
        if (before != entries_.end() && before != found) {
            found->firstSeen = std::min(found->firstSeen, before->firstSeen);
            entries_.erase(before);
            found = std::find_if(entries_.begin(), entries_.end(), sameMac);
        }
    } else {
        found = std::find_if(entries_.begin(), entries_.end(), samePlace);
        if (found == entries_.end()) {
            entries_.push_back(heard);
            return recognition;
        }
        recognition.kind = Recognition::Kind::Seen;
    }
    const std::int64_t first = std::min(found->firstSeen, heard.firstSeen);
    const std::string mac = heard.mac.empty() ? found->mac : heard.mac;
    const std::string name = heard.name.empty() ? found->name : heard.name;
    *found = heard;
    found->firstSeen = first;
    found->mac = mac;
    found->name = name;
    return recognition;
}

void KnownDevices::Trim(std::size_t bound) {
    if (entries_.size() <= bound) {
        return;
    }
    std::vector<KnownDevice> kept = NewestFirst();
    kept.resize(bound);
    entries_ = std::move(kept);
}

std::vector<const KnownDevice*> KnownDevices::Named(const std::string& typed,
                                                    const NameMatch& nameMatches) const {
    const std::optional<protocol::MacAddress> mac = protocol::ParseMacAddress(typed);
    const std::string macText = mac ? protocol::MacText(*mac) : std::string();
    std::vector<const KnownDevice*> byMacOrAddress;
    std::vector<const KnownDevice*> byName;
    for (const KnownDevice& entry : entries_) {
        if ((mac && entry.mac == macText) || entry.address == typed) {
            byMacOrAddress.push_back(&entry);
        } else if (nameMatches(entry.name)) {
            byName.push_back(&entry);
        }
    }
    // An address or a MAC says exactly which device is meant; a name that is also an address is rare.
    return byMacOrAddress.empty() ? byName : byMacOrAddress;
}

std::size_t KnownDevices::Forget(const std::string& typed, const NameMatch& nameMatches) {
    const std::vector<const KnownDevice*> named = Named(typed, nameMatches);
    const std::set<const KnownDevice*> going(named.begin(), named.end());
    std::vector<KnownDevice> kept;
    for (const KnownDevice& entry : entries_) {
        if (!going.contains(&entry)) {
            kept.push_back(entry);
        }
    }
    entries_ = std::move(kept);
    return going.size();
}

std::vector<KnownDevice> KnownDevices::NewestFirst() const {
    std::vector<KnownDevice> sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KnownDevice& a, const KnownDevice& b) { return a.lastSeen > b.lastSeen; });
    return sorted;
}

std::vector<std::string> KnownDevices::AddressesBeyondRouters() const {
    std::vector<std::string> addresses;
    for (const KnownDevice& entry : entries_) {
        if (!entry.target.empty() &&
            std::find(addresses.begin(), addresses.end(), entry.address) == addresses.end()) {
            addresses.push_back(entry.address);
        }
    }
    return addresses;
}

}  // namespace corvane::cli::memory
