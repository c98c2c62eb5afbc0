#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/DeviceInfo.h"

namespace corvane::model {

// The window's memory of the devices found since the last scan, index-aligned with the device list.
// Entries are only appended or cleared all at once; fields change only through the setters below, so
// Address and Name stay fixed, DetailsKnown only turns true and Folders only grows.
class DeviceTable {
  public:
    // True when any entry's LanIP or Address equals address byte for byte: a device is listed once
    // whatever LAN IP its details gave.
    bool IsKnownAddress(std::string_view address) const;

    // Appends a new entry: LanIP = Address = address, every other text empty, details unknown.
    const TDeviceInfo& Append(std::string name, std::string address);

    void Clear();

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    // The entry at index, or nullptr when index is not a valid index (the list's "no selection" is -1).
    const TDeviceInfo* At(int index) const;

    const std::vector<TDeviceInfo>& Entries() const { return entries_; }

    // Where the answer that appended the entry came from; index must be valid.
    void SetHeard(int index, THeardFrom heard);

    // Setters for the detail records; index must be valid.
    void SetAccess(int index, std::string accessUrl);  // also marks the details known
    void SetLan(int index, std::string lanIp, std::string lanMac);
    void SetWan(int index, std::string wanIp, std::string wanMac);
    // Appends an empty folder to the entry and returns it for filling.
    TUsbInfo& AppendFolder(int index);
    TUsbInfo& FolderAt(int index, std::size_t folder);

  private:
    TDeviceInfo& Entry(int index);
    void IndexLanIP(const std::string& lanIp);
    void UnindexLanIP(const std::string& lanIp);

    std::vector<TDeviceInfo> entries_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // How many entries hold each LanIP, so the known-address test stays O(1) for large scans.
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> lanIpCounts_;
};

}  // namespace corvane::model
