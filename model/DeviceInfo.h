#pragma once

#include <string>
#include <vector>

namespace corvane::model {

// Every text is the bytes a device sent, kept untouched: never trimmed, parsed or validated.

// One shared folder of a device.
struct TUsbInfo {
    std::string Folder;
    std::string Space;
    std::string FreeSpace;
};

// One device that answered a scan, with the details a GET reply filled in.
struct TDeviceInfo {
    std::string Address;  // where the GET request goes; never changes
    std::string Name;     // the text of the device's item in the device list; never changes
    std::string LanIP;    // starts as Address; the key that recognises a device already listed
    std::string LanMac;
    std::string WanIP;
    std::string WanMac;
    std::string AccessUrl;
    bool DetailsKnown = false;  // once true, selecting the device shows the stored copy
    std::vector<TUsbInfo> Folders;
};

}  // namespace corvane::model
