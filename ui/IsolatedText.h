#pragma once

#include <QString>

namespace corvane::ui {

// A device's text for a place where it stands beside text of the window's own (a tooltip, a screen
// reader's description, a message): wrapped in a first-strong isolate when anything in it could reorder
// its neighbours (right-to-left letters, Arabic digits, directional controls), else unchanged. The text
// keeps every character it was sent with; a pop of an isolate that it never opened meets an isolate of
// ours first, so nothing in it can end the isolation early.
QString IsolatedDeviceText(const QString& text);

}  // namespace corvane::ui
