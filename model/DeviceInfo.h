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

// How the answer that listed a device reached this host, kept beside what its records claim: a box may
// claim another's address, and two links may hold one subnet. Empty where not known.
struct THeardFrom {
    std::string SenderIP;       // the address the answer came from, dotted
    int InterfaceIndex = 0;     // the interface it came in by; 0 when not known
    std::string InterfaceName;  // that interface's name
    std::string LocalAddress;   // the local address it was sent to, dotted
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
    THeardFrom Heard;  // set once, by the answer that listed the device
};

}  // namespace corvane::model
