#include "cli/DeviceMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cli/DeviceLookup.h"
#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"
#include "net/HostAddress.h"
#include "protocol/WakePacket.h"

namespace corvane::cli {
namespace {

bool InSubnetOf(const std::string& address, const net::Ipv4Interface& entry) {
    const std::optional<net::Ipv4> parsed = net::ParseDottedQuad(address);
    return parsed && entry.subnet.Contains(*parsed);
}

}  // namespace

bool OnLocalSubnet(const std::string& address, const std::vector<net::Ipv4Interface>& up) {
    for (const net::Ipv4Interface& entry : up) {
        if (InSubnetOf(address, entry)) {
            return true;
        }
    }
    return false;
}

memory::KnownDevices::NameMatch NameMatching(const QString& typed, Qt::CaseSensitivity sensitivity) {
    return
        [typed, sensitivity](const std::string& name) { return NamesDeviceText(typed, name, sensitivity); };
}

std::size_t ForgetNamed(memory::KnownDevices& known, const QString& typed) {
    return known.Forget(typed.toLocal8Bit().toStdString(), NameMatching(typed, Qt::CaseSensitive),
                        NameMatching(typed, Qt::CaseInsensitive));
}

std::vector<const memory::KnownDevice*> NamedOnce(const memory::KnownDevices& known, const QString& typed) {
    std::vector<const memory::KnownDevice*> named =
        known.Named(typed.toLocal8Bit().toStdString(), NameMatching(typed, Qt::CaseSensitive),
                    NameMatching(typed, Qt::CaseInsensitive));
    if (named.size() <= 1) {
        return named;
    }
    QString list;
    for (const memory::KnownDevice* device : named) {
        list += QStringLiteral("\n  %1  %2")
                    .arg(ShownDeviceText(device->address),
                         device->mac.empty() ? QStringLiteral("-") : ShownDeviceText(device->mac));
    }
    throw UsageError(
        QStringLiteral("%1 remembered devices are named \"%2\"; name one by its address or MAC:%3")
            .arg(named.size())
            .arg(Escaped(typed), list)
            .toStdString());
}

void RememberDetails(const model::TDeviceInfo& details) {
    const std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
    DeviceMemory memory;
    // A device asked by its address beyond a router is remembered with that address as its target.
    memory.Heard(details, up, OnLocalSubnet(details.Address, up) ? std::string() : details.Address);
    memory.Save();
}

DeviceMemory::DeviceMemory()
    : DeviceMemory(memory::StateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))) {}

DeviceMemory::DeviceMemory(std::string folder) : store_(std::move(folder)) {
    std::vector<std::string> warnings;
    std::optional<memory::KnownDevices> read = store_.Read(warnings);
    unread_ = !read;
    known_ = std::move(read).value_or(memory::KnownDevices());
    Warn(warnings);
}

memory::Recognition DeviceMemory::Heard(const model::TDeviceInfo& device,
                                        const std::vector<net::Ipv4Interface>& up,
                                        const std::string& target) {
    memory::KnownDevice heard;
    heard.address = device.Address;
    heard.name = device.Name;
    heard.target = target;
    heard.interfaceName = ArrivalOf(device, up).interfaceName.toStdString();
    heard.sender = device.Heard.SenderIP;
    // The neighbour table's MAC for the address is its holder's. An answer from another address is not
    // the holder's, and with that MAC it would take the holder's entry.
    const bool fromItsAddress = heard.sender.empty() || heard.sender == heard.address;
    heard.linkMac = fromItsAddress ? LinkMac(device.Address, heard.interfaceName, up) : std::string();
    const auto reported = protocol::ParseMacAddress(device.LanMac);
    heard.mac = reported ? protocol::MacText(*reported) : heard.linkMac;
    if (reported) {
        // Only a details answer reports a LAN MAC; the neighbour table's would not do, as a host on the
        // link can give it to as many addresses as it answers from.
        answered_.insert(heard.mac);
    }
    heard.firstSeen = heard.lastSeen = static_cast<std::int64_t>(std::time(nullptr));
    heard_.push_back(heard);
    return known_.Merge(heard);
}

std::string DeviceMemory::LinkMac(const std::string& address, const std::string& interfaceName,
                                  const std::vector<net::Ipv4Interface>& up) {
    for (const net::Ipv4Interface& entry : up) {
        if (!interfaceName.empty() && entry.name == interfaceName && InSubnetOf(address, entry)) {
            if (!neighboursRead_) {
                neighbours_ = net::ReadNeighbourTable();
                neighboursRead_ = true;
            }
            return net::OwnMac(neighbours_, address, interfaceName).value_or("");
        }
    }
    return {};
}

bool DeviceMemory::Save() {
    if (heard_.empty()) {
        return true;
    }
    return Save([](memory::KnownDevices&) {});
}

bool DeviceMemory::Save(const std::function<void(memory::KnownDevices&)>& change) {
    if (unread_) {
        // Whatever this run would write was not read from the file: it stays as it is.
        return false;
    }
    std::vector<std::string> warnings;
    try {
        std::size_t leftOut = 0;
        bool full = false;
        std::size_t madeRoom = 0;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        known_ = store_.Update(
            [&](memory::KnownDevices& devices) {
                const std::size_t addedBefore = allowance_.Added(now);
                for (const memory::KnownDevice& device : heard_) {
                    const bool mayAdd = allowance_.MayAdd(now);
                    if (devices.Merge(device, mayAdd).kind == memory::Recognition::Kind::New) {
                        if (mayAdd) {
                            allowance_.Take();
                        } else {
                            ++leftOut;
                        }
                    }
                }
                change(devices);
                const memory::KnownDevices::Trimmed trimmed =
                    devices.Trim(memory::KnownDevices::Bound, answered_);
                full = trimmed.added > 0;
                leftOut += trimmed.added;
                madeRoom = trimmed.remembered;
                allowance_.GiveBack(std::min(trimmed.added, allowance_.Added(now) - addedBefore));
            },
            warnings);
        heard_.clear();
        answered_.clear();
        Warn(warnings);
        TellLeftOut(leftOut, full, now);
        TellMadeRoom(madeRoom);
        return true;
    } catch (const memory::KnownStoreError& error) {
        warnings.push_back(std::string(error.what()) + "; devices heard now are not remembered");
        Warn(warnings);
        return false;
    }
}

void DeviceMemory::TellLeftOut(std::size_t leftOut, bool full, std::int64_t now) {
    if (leftOut == 0 || !allowance_.FirstTelling(now)) {
        return;
    }
    const QString why =
        full ? QStringLiteral(
                   "the memory holds its most, %1 devices, and keeps the ones it knows (corvane-cli "
                   "forget makes room)")
                   .arg(memory::KnownDevices::Bound)
             : QStringLiteral("one run adds at most %1 an hour (a host may be answering as invented devices)")
                   .arg(memory::KnownDevices::NewPerRun);
    Write(stderr,
          QStringLiteral("corvane-cli: warning: %1 new %2 not remembered: %3\n")
              .arg(leftOut)
              .arg(leftOut == 1 ? QStringLiteral("device heard is") : QStringLiteral("devices heard are"),
                   why));
}

void DeviceMemory::TellMadeRoom(std::size_t gone) {
    if (gone == 0) {
        return;
    }
    Write(stderr,
          QStringLiteral("corvane-cli: warning: the memory is full: %1 remembered %2 without a MAC and "
                         "heard in one run only made room for devices whose details answered\n")
              .arg(gone)
              .arg(gone == 1 ? QStringLiteral("device") : QStringLiteral("devices")));
}

void DeviceMemory::Warn(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        if (warned_) {
            return;
        }
        warned_ = true;
        Write(stderr, QStringLiteral("corvane-cli: warning: %1\n").arg(QString::fromLocal8Bit(warning)));
    }
}

}  // namespace corvane::cli
