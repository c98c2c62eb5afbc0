#pragma once

#include <QString>

#include <optional>

#include "model/DeviceInfo.h"

namespace corvane::net {

// The SMB address of a device's shares, as handed to the desktop's file manager:
// smb://HOST/FOLDER for one shared folder, smb://HOST/ for the list of the device's shares.
//
// HOST is lanIp when it is a valid dotted IPv4 address (exactly, see ParseDottedQuad: no spaces, no
// host names, as a device's LAN IP field must hold one), else answeredFrom (the address the device's
// reply came from) when that is one; with neither there is no address. FOLDER is the folder's name as
// shown (device bytes decoded with FromDevice), percent-encoded as UTF-8 wherever a URI may not hold
// the character as it is: spaces, non-ASCII letters, `#`, `%`, `?`, `/`, controls. An empty folder
// names the list of shares.
std::optional<QString> ShareAddress(const QString& lanIp, const QString& answeredFrom,
                                    const QString& folder = {});

// The same for a device of the table: its LanIP and Address, and the folder's name as the window shows
// it; folder nullptr for the list of shares.
std::optional<QString> ShareAddress(const model::TDeviceInfo& device,
                                    const model::TUsbInfo* folder = nullptr);

}  // namespace corvane::net
