#include "net/ShareAddress.h"

#include <QByteArray>

#include "net/DeviceText.h"
#include "net/HostAddress.h"

namespace corvane::net {

namespace {

std::optional<QString> ValidIpv4(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (!ParseDottedQuad(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<QString> ShareAddress(const QString& lanIp, const QString& answeredFrom,
                                    const QString& folder) {
    std::optional<QString> host = ValidIpv4(lanIp);
    if (!host) {
        host = ValidIpv4(answeredFrom);
    }
    if (!host) {
        return std::nullopt;
    }
    // A path segment holds the unreserved characters and these delimiters as they are; a `/` would
    // split the share's name, so it is encoded like the rest.
    const QByteArray segment = folder.toUtf8().toPercentEncoding("!$&'()*+,;=:@");
    return QStringLiteral("smb://%1/%2").arg(*host, QString::fromLatin1(segment));
}

std::optional<QString> ShareAddress(const model::TDeviceInfo& device, const model::TUsbInfo* folder) {
    return ShareAddress(FromDevice(device.LanIP), FromDevice(device.Address),
                        folder != nullptr ? FromDevice(folder->Folder) : QString());
}

}  // namespace corvane::net
