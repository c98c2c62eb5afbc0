#include "net/WebAddress.h"

#include <QByteArray>
#include <QUrl>

#include <string_view>

namespace corvane::net {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The characters a URL holds as they are: the unreserved ones and the delimiters. Brackets belong
// only around an IPv6 host and `#` only once, before the fragment.
bool MayStand(char c, bool inAuthority, bool inFragment) {
    if (IsAsciiAlphanumeric(c) || std::string_view("-._~:/?@!$&'()*+,;=").find(c) != std::string_view::npos) {
        return true;
    }
    if (c == '[' || c == ']') {
        return inAuthority;
    }
    return c == '#' && !inFragment;
}

// The bytes of address with every byte that may not stand in a URL written as %XX. An escape that is
// already one (% and two hex digits) stays; bytes of non-ASCII characters stay in the authority, where
// they spell an international host name.
QByteArray PercentEncoded(const QByteArray& address, qsizetype authorityBegin) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray encoded;
    bool inAuthority = false;
    bool inFragment = false;
    for (qsizetype at = 0; at < address.size(); ++at) {
        const char c = address[at];
        if (at == authorityBegin) {
            inAuthority = true;
        } else if (inAuthority && (c == '/' || c == '?' || c == '#')) {
            inAuthority = false;
        }
        const bool isEscape =
            c == '%' && at + 2 < address.size() && IsHexDigit(address[at + 1]) && IsHexDigit(address[at + 2]);
        const bool nonAscii = (static_cast<unsigned char>(c) & 0x80U) != 0;
        if (isEscape || (nonAscii && inAuthority) || MayStand(c, inAuthority, inFragment)) {
            encoded += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4U];
            encoded += kHex[byte & 0x0FU];
        }
        inFragment = inFragment || (c == '#' && !inAuthority);
    }
    return encoded;
}

}  // namespace

std::optional<QString> WebAddress(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    const QString scheme = address.left(colon).toLower();
    if (colon < 0 || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !QStringView(address).mid(colon + 1).startsWith(QLatin1String("//"))) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(PercentEncoded(address.toUtf8(), colon + 3));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace corvane::net
