#pragma once

#include <QString>

#include <optional>

namespace corvane::net {

// What the desktop is asked to open for a device's management page address: the address exactly as
// received where it is a valid URL; otherwise the same text with every character that may not stand
// there percent-encoded (as its UTF-8 bytes), so a trailing space, a CR or LF, a `|` or a lone `%`
// still opens. Scheme and host are never rewritten: a non-ASCII host name is kept as it is.
// Empty unless the address is http or https with a host: anything else (a local file, a network
// share, another program's scheme) comes from an unauthenticated datagram and is not handed on.
std::optional<QString> WebAddress(const QString& address);

}  // namespace corvane::net
