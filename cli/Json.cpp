/*
 * Builds the JSON documents for a scanned device and for a device's details, and prints them.
 * Device texts go through one decoding helper, while texts found on this computer become null when
 * empty. PrintJson is the last step for a finished object.
 */
#include "cli/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

#include "net/DeviceText.h"

namespace corvane::cli {
namespace {

// Gives a string even for empty bytes, so a field the device left blank appears as "" and not as
// null.
QJsonValue Text(const std::string& bytes) {
    return net::FromDevice(bytes);
}

// A default QJsonValue is null, which tells a reader that the value is not known.
QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

}  // namespace

QJsonObject FoundDeviceJson(const model::TDeviceInfo& device, const ReachedThrough& through) {
    return {{QStringLiteral("name"), Text(device.Name)},
            {QStringLiteral("address"), Text(device.Address)},
            {QStringLiteral("interface"), TextOrNull(through.interfaceName)},
            {QStringLiteral("local_address"), TextOrNull(through.localAddress)}};
}

QJsonObject DetailsJson(const model::TDeviceInfo& device) {
    // Stays an empty array for a device without folders, so the key is present either way.
    QJsonArray folders;
    for (const model::TUsbInfo& folder : device.Folders) {
        folders.append(QJsonObject{{QStringLiteral("name"), Text(folder.Folder)},
                                   {QStringLiteral("space"), Text(folder.Space)},
                                   {QStringLiteral("free"), Text(folder.FreeSpace)}});
    }
    const auto pair = [](const std::string& ip, const std::string& mac) {
        return QJsonObject{{QStringLiteral("ip"), Text(ip)}, {QStringLiteral("mac"), Text(mac)}};
    };
    // A device found by its address has told no name.
    return {{QStringLiteral("name"), device.Name.empty() ? QJsonValue() : Text(device.Name)},
            {QStringLiteral("address"), Text(device.Address)},
            {QStringLiteral("lan"), pair(device.LanIP, device.LanMac)},
            {QStringLiteral("wan"), pair(device.WanIP, device.WanMac)},
            {QStringLiteral("access"), Text(device.AccessUrl)},
            {QStringLiteral("folders"), folders}};
}

void PrintJson(const QJsonObject& document) {
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Written by length as raw bytes, so the UTF-8 from toJson reaches the output without another
    // conversion.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Empties the stdio buffer now, so the document does not wait there for later output or the
    // program's exit.
    std::fflush(stdout);
}

}  // namespace corvane::cli
