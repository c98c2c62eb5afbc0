#include "cli/DeviceMemory.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"
#include "net/HostAddress.h"
#include "protocol/WakePacket.h"

namespace corvane::cli {
namespace {

bool InSubnetOf(const std::string& address, const net::Ipv4Interface& entry) {
    const std::optional<net::Ipv4> parsed = net::ParseDottedQuad(address);
    return parsed && entry.subnet.Contains(ntohl(*parsed));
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

memory::KnownDevices::NameMatch NameMatching(const QString& typed) {
    return [typed, bytes = typed.toLocal8Bit().toStdString()](const std::string& name) {
        return name == bytes || ShownDeviceText(name) == typed;
    };
}

std::vector<const memory::KnownDevice*> NamedOnce(const memory::KnownDevices& known, const QString& typed) {
    std::vector<const memory::KnownDevice*> named =
        known.Named(typed.toLocal8Bit().toStdString(), NameMatching(typed));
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
    known_ = store_.Read(warnings);
    Warn(warnings);
}

memory::Recognition DeviceMemory::Heard(const model::TDeviceInfo& device,
                                        const std::vector<net::Ipv4Interface>& up,
                                        const std::string& target) {
    memory::KnownDevice heard;
    heard.address = device.Address;
    heard.name = device.Name;
    heard.target = target;
    const ReachedThrough through = InterfaceTowards(device.Address, up);
    heard.interfaceName = through.interfaceName.toStdString();
    if (const auto mac = protocol::ParseMacAddress(device.LanMac)) {
        heard.mac = protocol::MacText(*mac);
    } else if (!heard.interfaceName.empty()) {
        for (const net::Ipv4Interface& entry : up) {
            if (entry.name == heard.interfaceName && InSubnetOf(device.Address, entry)) {
                if (!neighboursRead_) {
                    neighbours_ = net::ReadNeighbourTable();
                    neighboursRead_ = true;
                }
                heard.mac = net::OwnMac(neighbours_, device.Address, heard.interfaceName).value_or("");
            }
        }
    }
    return Heard(std::move(heard));
}

memory::Recognition DeviceMemory::Heard(memory::KnownDevice device) {
    device.firstSeen = device.lastSeen = static_cast<std::int64_t>(std::time(nullptr));
    heard_.push_back(device);
    return known_.Merge(device);
}

bool DeviceMemory::Save() {
    if (heard_.empty()) {
        return true;
    }
    return Save([](memory::KnownDevices&) {});
}

bool DeviceMemory::Save(const std::function<void(memory::KnownDevices&)>& change) {
    std::vector<std::string> warnings;
    try {
        known_ = store_.Update(
            [&](memory::KnownDevices& devices) {
                for (const memory::KnownDevice& device : heard_) {
                    devices.Merge(device);
                }
                change(devices);
            },
            warnings);
        heard_.clear();
        Warn(warnings);
        return true;
    } catch (const memory::KnownStoreError& error) {
        warnings.push_back(std::string(error.what()) + "; devices heard now are not remembered");
        Warn(warnings);
        return false;
    }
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
