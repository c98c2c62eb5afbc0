#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::ui {

// The address a device gives for its management page, when it is one that a web browser should open:
// http or https with a host. Anything else (a local file, a network share, another program's scheme)
// comes from an unauthenticated datagram and is not handed to the desktop.
std::optional<QUrl> WebAddress(const QString& text);

}  // namespace corvane::ui
