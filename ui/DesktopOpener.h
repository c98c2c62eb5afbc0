#pragma once

#include <QString>

namespace corvane::ui {

// Hands a web address to the desktop's opener exactly as given: xdg-open gets it as its only
// argument. Where there is no xdg-open, Qt's own choice of browser gets it as Qt writes the URL
// (scheme and host in lower case). What the desktop then does with it is its own affair.
void OpenWithDesktop(const QString& address);

}  // namespace corvane::ui
