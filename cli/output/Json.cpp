#include "cli/output/Json.h"

#include "net/DeviceText.h"
#include "net/ShareAddress.h"

namespace corvane::cli {
namespace {

using Member = JsonValue::Member;

JsonValue Text(const std::string& bytes) {
    return JsonValue::TextOrNull(net::FromDevice(bytes));
}

// ISO 8601 to the second with the offset from UTC always written out, +00:00 included, so every line has
// the same shape.
QString TimeWithOffset(const QDateTime& time) {
    const int offset = time.offsetFromUtc() / 60;
    const int minutes = offset < 0 ? -offset : offset;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

JsonValue FoundDeviceJson(const model::TDeviceInfo& device, const ReachedThrough& through,
                          const memory::Recognition& recognition) {
    return JsonValue::Object(
        {Member{QStringLiteral("type"), QStringLiteral("device")},
         Member{QStringLiteral("name"), Text(device.Name)},
         Member{QStringLiteral("address"), Text(device.Address)},
         Member{QStringLiteral("sender"), Text(device.Heard.SenderIP)},
         Member{QStringLiteral("interface"), JsonValue::TextOrNull(through.interfaceName)},
         Member{QStringLiteral("local_address"), JsonValue::TextOrNull(through.localAddress)},
         Member{QStringLiteral("new"),
                JsonValue::Boolean(recognition.kind == memory::Recognition::Kind::New)},
         Member{QStringLiteral("moved_from"), Text(recognition.movedFrom)}});
}

JsonValue ScanSummaryJson(std::size_t devices) {
    return JsonValue::Object({Member{QStringLiteral("type"), QStringLiteral("summary")},
                              Member{QStringLiteral("devices"), static_cast<long long>(devices)}});
}

JsonValue WatchEventJson(const WatchEvent& event, const QDateTime& time, const ReachedThrough& through) {
    JsonValue previous;
    if (event.previous) {
        previous = JsonValue::Object({Member{QStringLiteral("name"), Text(event.previous->Name)},
                                      Member{QStringLiteral("address"), Text(event.previous->Address)}});
    }
    return JsonValue::Object(
        {Member{QStringLiteral("event"), QString::fromLatin1(WatchEventName(event.kind))},
         Member{QStringLiteral("time"), TimeWithOffset(time)},
         Member{QStringLiteral("name"), Text(event.device.Name)},
         Member{QStringLiteral("address"), Text(event.device.Address)},
         Member{QStringLiteral("sender"), Text(event.device.Heard.SenderIP)},
         Member{QStringLiteral("interface"), JsonValue::TextOrNull(through.interfaceName)},
         Member{QStringLiteral("local_address"), JsonValue::TextOrNull(through.localAddress)},
         Member{QStringLiteral("previous"), previous}});
}

JsonValue DetailsJson(const model::TDeviceInfo& device) {
    std::vector<JsonValue> folders;
    for (const model::TUsbInfo& folder : device.Folders) {
        folders.push_back(JsonValue::Object(
            {Member{QStringLiteral("name"), Text(folder.Folder)},
             Member{QStringLiteral("space"), Text(folder.Space)},
             Member{QStringLiteral("free"), Text(folder.FreeSpace)},
             // null where the device has no IPv4 address to reach it at
             Member{QStringLiteral("share"),
                    JsonValue::TextOrNull(net::ShareAddress(device, &folder).value_or(QString()))}}));
    }
    const auto pair = [](const std::string& ip, const std::string& mac) {
        return JsonValue::Object(
            {Member{QStringLiteral("ip"), Text(ip)}, Member{QStringLiteral("mac"), Text(mac)}});
    };
    return JsonValue::Object({Member{QStringLiteral("name"), Text(device.Name)},
                              Member{QStringLiteral("address"), Text(device.Address)},
                              Member{QStringLiteral("sender"), Text(device.Heard.SenderIP)},
                              Member{QStringLiteral("lan"), pair(device.LanIP, device.LanMac)},
                              Member{QStringLiteral("wan"), pair(device.WanIP, device.WanMac)},
                              Member{QStringLiteral("access"), Text(device.AccessUrl)},
                              Member{QStringLiteral("folders"), JsonValue::Array(std::move(folders))}});
}

JsonValue KnownDeviceJson(const memory::KnownDevice& device) {
    const auto time = [](std::int64_t seconds) {
        return TimeWithOffset(QDateTime::fromSecsSinceEpoch(seconds));
    };
    return JsonValue::Object({Member{QStringLiteral("name"), Text(device.name)},
                              Member{QStringLiteral("address"), Text(device.address)},
                              Member{QStringLiteral("sender"), Text(device.sender)},
                              Member{QStringLiteral("interface"), Text(device.interfaceName)},
                              Member{QStringLiteral("target"), Text(device.target)},
                              Member{QStringLiteral("mac"), Text(device.mac)},
                              Member{QStringLiteral("first_seen"), time(device.firstSeen)},
                              Member{QStringLiteral("last_seen"), time(device.lastSeen)}});
}

}  // namespace corvane::cli
