#include "cli/memory/KnownDevices.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "protocol/WakePacket.h"

namespace corvane::cli::memory {

namespace {

bool Differ(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a != b;
}

// Whether the entry's MAC is only the one the neighbour table showed, never one the device reported.
bool OnlyLinkMac(const KnownDevice& entry) {
    return !entry.mac.empty() && entry.mac == entry.linkMac;
}

}  // namespace

Recognition KnownDevices::Merge(const KnownDevice& heard, bool mayAdd) {
    const bool heardOnlyLink = OnlyLinkMac(heard);
    // Its MAC's entry; a MAC heard only on the link is also the entry whose device reported another
    // MAC from behind that link MAC (a bridge, an extender).
    const auto sameMac = [&](const KnownDevice& entry) {
        return !heard.mac.empty() &&
               (entry.mac == heard.mac || (heardOnlyLink && entry.linkMac == heard.mac));
    };
    // At its address under its name (or nameless: the details of an address) with no MAC that tells
    // them apart; a MAC that was only the link's does not, as the device may report another.
    const auto samePlace = [&](const KnownDevice& entry) {
        return entry.address == heard.address && (entry.name == heard.name || heard.name.empty()) &&
               !Differ(entry.linkMac, heard.linkMac) &&
               (!Differ(entry.mac, heard.mac) || OnlyLinkMac(entry) || heardOnlyLink);
    };
    auto found = std::find_if(entries_.begin(), entries_.end(), sameMac);
    if (found == entries_.end()) {
        found = std::find_if(entries_.begin(), entries_.end(), samePlace);
    }
    Recognition recognition;
    if (found == entries_.end()) {
        if (mayAdd) {
            entries_.push_back(heard);
            ReleaseLinkMac(entries_.size() - 1);
        }
        return recognition;
    }
    recognition.kind = Recognition::Kind::Seen;
    if (found->address != heard.address) {
        recognition = {Recognition::Kind::Moved, found->address};
    }
    std::size_t at = static_cast<std::size_t>(found - entries_.begin());
    KnownDevice merged = heard;
    merged.firstSeen = std::min(found->firstSeen, heard.firstSeen);
    // A MAC only heard on the link does not replace one the device reported.
    const bool keepMac = heard.mac.empty() || (heardOnlyLink && !found->mac.empty() && !OnlyLinkMac(*found));
    merged.mac = keepMac ? found->mac : heard.mac;
    merged.linkMac = heard.linkMac.empty() ? found->linkMac : heard.linkMac;
    merged.name = heard.name.empty() ? found->name : heard.name;
    // A sighting that does not know who sent it keeps the sender remembered for the same address.
    if (heard.sender.empty() && heard.address == found->address) {
        merged.sender = found->sender;
    }
    // Once its MAC is known, its other entries at that place (heard before, without its MAC or under
    // its link MAC alone) are folded in.
    if (!heard.mac.empty()) {
        for (std::size_t other = 0; other < entries_.size();) {
            // The address first: most entries are elsewhere, and a search brings thousands of merges.
            if (other != at && entries_[other].address == heard.address && samePlace(entries_[other])) {
                merged.firstSeen = std::min(merged.firstSeen, entries_[other].firstSeen);
                at = Fold(at, other);
                other = 0;
            } else {
                ++other;
            }
        }
    }
    entries_[at] = merged;
    ReleaseLinkMac(at);
    return recognition;
}

std::size_t KnownDevices::Fold(std::size_t into, std::size_t other) {
    // The survivor takes the earlier place, so a device remembered before this run stays among those.
    if (other < into) {
        entries_[other] = entries_[into];
        std::swap(into, other);
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(other));
    if (other < remembered_) {
        --remembered_;
    }
    return into;
}

void KnownDevices::ReleaseLinkMac(std::size_t owner) {
    // The neighbour table gives a link MAC to one address: it is no other entry's any more.
    const std::string& link = entries_[owner].linkMac;
    for (std::size_t index = 0; index < entries_.size() && !link.empty(); ++index) {
        if (index != owner && entries_[index].linkMac == link) {
            entries_[index].linkMac.clear();
        }
    }
}

KnownDevices::Trimmed KnownDevices::Trim(std::size_t bound, const std::set<std::string>& answered) {
    if (entries_.size() <= bound) {
        return {};
    }
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    // Lower ranks are kept first. A flood's invented devices have no details answer, so a newcomer
    // that has one only takes the place of what a flood may have left: no MAC, heard in one run.
    enum Standing { Kept, Answered, HeardOnce, Newcomer };
    bool makingRoom = false;
    for (std::size_t index = remembered_; index < entries_.size(); ++index) {
        makingRoom = makingRoom || (!entries_[index].mac.empty() && answered.contains(entries_[index].mac));
    }
    const auto rank = [&](std::size_t index) {
        const KnownDevice& entry = entries_[index];
        Standing standing = Kept;
        if (index >= remembered_) {
            standing = !entry.mac.empty() && answered.contains(entry.mac) ? Answered : Newcomer;
        } else if (entry.mac.empty() && entry.lastSeen - entry.firstSeen < OneRunSpan) {
            standing = HeardOnce;
        }
        // Making room for an answered newcomer, the newest of those heard once go first: a flood's are
        // the newest, and a device long unheard is more likely a real one that is away. Else the ones
        // unheard longest go.
        const bool newestFirst = standing == HeardOnce && makingRoom;
        return std::make_tuple(standing, entry.mac.empty(), newestFirst ? entry.lastSeen : -entry.lastSeen);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    Trimmed trimmed;
    for (std::size_t gone = bound; gone < order.size(); ++gone) {
        ++(order[gone] >= remembered_ ? trimmed.added : trimmed.remembered);
    }
    order.resize(bound);
    std::vector<KnownDevice> kept;
    std::size_t rememberedKept = 0;
    for (const std::size_t index : order) {
        kept.push_back(entries_[index]);
        rememberedKept += index < remembered_ ? 1 : 0;
    }
    entries_ = std::move(kept);
    remembered_ = rememberedKept;
    return trimmed;
}

std::vector<const KnownDevice*> KnownDevices::Named(const std::string& typed, const NameMatch& nameMatches,
                                                    const NameMatch& inAnotherCase) const {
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
    if (!byMacOrAddress.empty()) {
        return byMacOrAddress;
    }
    if (byName.empty() && inAnotherCase) {
        for (const KnownDevice& entry : entries_) {
            if (inAnotherCase(entry.name)) {
                byName.push_back(&entry);
            }
        }
    }
    return byName;
}

std::size_t KnownDevices::Forget(const std::string& typed, const NameMatch& nameMatches,
                                 const NameMatch& inAnotherCase) {
    const std::vector<const KnownDevice*> named = Named(typed, nameMatches, inAnotherCase);
    const std::set<const KnownDevice*> going(named.begin(), named.end());
    std::vector<KnownDevice> kept;
    std::size_t rememberedKept = 0;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        if (!going.contains(&entries_[index])) {
            kept.push_back(entries_[index]);
            rememberedKept += index < remembered_ ? 1 : 0;
        }
    }
    entries_ = std::move(kept);
    remembered_ = rememberedKept;
    return going.size();
}

std::vector<KnownDevice> KnownDevices::NewestFirst() const {
    std::vector<KnownDevice> sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KnownDevice& a, const KnownDevice& b) { return a.lastSeen > b.lastSeen; });
    return sorted;
}

std::vector<std::string> KnownDevices::AddressesBeyondRouters() const {
    // Up to the memory's bound of entries: what was seen is looked up in a set, not in the result.
    std::vector<std::string> addresses;
    std::set<std::string> seen;
    for (const KnownDevice& entry : entries_) {
        if (!entry.target.empty() && seen.insert(entry.address).second) {
            addresses.push_back(entry.address);
        }
    }
    return addresses;
}

}  // namespace corvane::cli::memory
