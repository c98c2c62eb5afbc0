#include "model/DeviceTable.h"

#include <stdexcept>

namespace corvane::model {

bool DeviceTable::IsKnownAddress(std::string_view address) const {
    return lanIpCounts_.find(address) != lanIpCounts_.end();
}

const TDeviceInfo& DeviceTable::Append(std::string name, std::string address) {
    TDeviceInfo& entry = entries_.emplace_back();
    entry.Name = std::move(name);
    entry.LanIP = address;
    entry.Address = std::move(address);
    IndexLanIP(entry.LanIP);
    // The address it was listed at stays its own when its details give another LAN IP: a later answer
    // naming that address again is the same device.
    IndexLanIP(entry.Address);
    return entry;
}

void DeviceTable::Clear() {
    entries_.clear();
    lanIpCounts_.clear();
}

const TDeviceInfo* DeviceTable::At(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return nullptr;
    }
    return &entries_[static_cast<std::size_t>(index)];
}

TDeviceInfo& DeviceTable::Entry(int index) {
    if (At(index) == nullptr) {
        throw std::out_of_range("device index out of range");
    }
    return entries_[static_cast<std::size_t>(index)];
}

void DeviceTable::SetHeard(int index, THeardFrom heard) {
    Entry(index).Heard = std::move(heard);
}

void DeviceTable::SetAccess(int index, std::string accessUrl) {
    TDeviceInfo& entry = Entry(index);
    entry.AccessUrl = std::move(accessUrl);
    entry.DetailsKnown = true;
}

void DeviceTable::SetLan(int index, std::string lanIp, std::string lanMac) {
    TDeviceInfo& entry = Entry(index);
    UnindexLanIP(entry.LanIP);
    entry.LanIP = std::move(lanIp);
    entry.LanMac = std::move(lanMac);
    IndexLanIP(entry.LanIP);
}

void DeviceTable::SetWan(int index, std::string wanIp, std::string wanMac) {
    TDeviceInfo& entry = Entry(index);
    entry.WanIP = std::move(wanIp);
    entry.WanMac = std::move(wanMac);
}

TUsbInfo& DeviceTable::AppendFolder(int index) {
    return Entry(index).Folders.emplace_back();
}

TUsbInfo& DeviceTable::FolderAt(int index, std::size_t folder) {
    return Entry(index).Folders.at(folder);
}

void DeviceTable::IndexLanIP(const std::string& lanIp) {
    ++lanIpCounts_[lanIp];
}

void DeviceTable::UnindexLanIP(const std::string& lanIp) {
    auto found = lanIpCounts_.find(lanIp);
    // A count of 0 is erased, because IsKnownAddress tests only whether the key is present.
    if (found != lanIpCounts_.end() && --found->second == 0) {
        lanIpCounts_.erase(found);
    }
}

}  // namespace corvane::model
