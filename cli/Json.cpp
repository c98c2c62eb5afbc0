#include "cli/Json.h"

#include "net/DeviceText.h"

namespace corvane::cli {
namespace {

using Member = JsonValue::Member;

JsonValue Text(const std::string& bytes) {
    return JsonValue::TextOrNull(net::FromDevice(bytes));
}

}  // namespace

JsonValue FoundDeviceJson(const model::TDeviceInfo& device, const ReachedThrough& through) {
    return JsonValue::Object(
        {Member{QStringLiteral("type"), QStringLiteral("device")},
         Member{QStringLiteral("name"), Text(device.Name)},
         Member{QStringLiteral("address"), Text(device.Address)},
         Member{QStringLiteral("interface"), JsonValue::TextOrNull(through.interfaceName)},
         Member{QStringLiteral("local_address"), JsonValue::TextOrNull(through.localAddress)}});
}

JsonValue ScanSummaryJson(std::size_t devices) {
    return JsonValue::Object({Member{QStringLiteral("type"), QStringLiteral("summary")},
                              Member{QStringLiteral("devices"), static_cast<long long>(devices)}});
}

JsonValue DetailsJson(const model::TDeviceInfo& device) {
    std::vector<JsonValue> folders;
    for (const model::TUsbInfo& folder : device.Folders) {
        folders.push_back(JsonValue::Object({Member{QStringLiteral("name"), Text(folder.Folder)},
                                             Member{QStringLiteral("space"), Text(folder.Space)},
                                             Member{QStringLiteral("free"), Text(folder.FreeSpace)}}));
    }
    const auto pair = [](const std::string& ip, const std::string& mac) {
        return JsonValue::Object(
            {Member{QStringLiteral("ip"), Text(ip)}, Member{QStringLiteral("mac"), Text(mac)}});
    };
    return JsonValue::Object({Member{QStringLiteral("name"), Text(device.Name)},
                              Member{QStringLiteral("address"), Text(device.Address)},
                              Member{QStringLiteral("lan"), pair(device.LanIP, device.LanMac)},
                              Member{QStringLiteral("wan"), pair(device.WanIP, device.WanMac)},
                              Member{QStringLiteral("access"), Text(device.AccessUrl)},
                              Member{QStringLiteral("folders"), JsonValue::Array(std::move(folders))}});
}

}  // namespace corvane::cli
