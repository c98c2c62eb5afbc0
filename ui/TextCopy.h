#pragma once

#include <QString>

namespace corvane::ui {

// Puts text on the clipboard, and where the desktop has one (X11), in the selection too, so that both
// Ctrl+V and the middle button paste it.
void CopyText(const QString& text);

}  // namespace corvane::ui
