#pragma once

#include <QPalette>

namespace corvane::ui {

// The light colours of the windows that are drawn over the fixed light artwork (the main window and the
// About box): dark text on light ground whatever the desktop's colour scheme, so that the captions on the
// pictures and the list, table, fields and selector between them stay readable under a dark or
// high-contrast scheme. Tooltips and the other dialogs keep the desktop's scheme.
QPalette ArtworkPalette();

}  // namespace corvane::ui
