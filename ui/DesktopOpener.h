#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "net/ShareOpener.h"

namespace corvane::ui {

// Hands a web address to the desktop's opener exactly as given: xdg-open gets it as its only
// argument, and its exit status tells whether a browser took it (net::OpenWithXdgOpen). Where there is
// no xdg-open, Qt's own choice of browser gets it as Qt writes the URL (scheme and host in lower case).
// Returns at once; done is called later with what came of it, on context's thread, and never when
// context is destroyed first.
void OpenWithDesktop(const QString& address, QObject* context,
                     std::function<void(const net::ShareOpening&)> done);

}  // namespace corvane::ui
